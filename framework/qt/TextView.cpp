#include "framework/qt/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "framework/CodePage.h"

namespace {

// The margin around the text, as Qt's plain text view keeps it.
constexpr int kMargin = 4;
constexpr char16_t kCarriageReturnSymbol = 0x240D;

// The character each byte shows as.
const std::array<char16_t, 256>& ShownCharacters()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[static_cast<std::size_t>(b)] = static_cast<char16_t>(codepage::ToUnicode(static_cast<unsigned char>(b)));
        t['\r'] = kCarriageReturnSymbol;
        return t;
    }();
    return table;
}

QString Shown(const char* p, std::size_t n)
{
    const std::array<char16_t, 256>& table = ShownCharacters();
    QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
    QChar* pOut = s.data();
    for (std::size_t i = 0; i < n; ++i)
        pOut[i] = QChar(table[static_cast<unsigned char>(p[i])]);
    return s;
}

}  // namespace

AfxTextView::AfxTextView(QWidget* pParent) : QAbstractScrollArea(pParent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
    SetText({});
}

void AfxTextView::SetText(std::string bytes)
{
    m_text = std::move(bytes);
    // Room for every line's start at once (a large text has hundreds of thousands).
    std::vector<std::size_t>().swap(m_starts);
    m_starts.reserve(static_cast<std::size_t>(std::count(m_text.begin(), m_text.end(), '\n')) + 1);
    m_starts.push_back(0);
    m_longestLine = 0;
    std::size_t longest = 0;
    const char* const p = m_text.data();
    for (const void* lf = std::memchr(p, '\n', m_text.size()); lf;) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
        const std::size_t length = at - m_starts.back();
        if (length > longest) {
            longest = length;
            m_longestLine = m_starts.size() - 1;
        }
        m_starts.push_back(at + 1);
        lf = std::memchr(p + at + 1, '\n', m_text.size() - at - 1);
    }
    if (m_text.size() - m_starts.back() > longest)
        m_longestLine = m_starts.size() - 1;
    m_anchor = m_cursor = Place{};
    m_desiredX = -1;
    // Lines of about the same length differ little in width: the longest one sets the width
    // to begin with, and a wider one widens it when it is drawn.
    m_textWidth = XOf(m_longestLine, LineLength(m_longestLine));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

std::size_t AfxTextView::LineEnd(std::size_t i) const
{
    if (i + 1 == m_starts.size())
        return m_text.size();
    const std::size_t lf = m_starts[i + 1] - 1;
    return lf > m_starts[i] && m_text[lf - 1] == '\r' ? lf - 1 : lf;
}

QString AfxTextView::LineText(std::size_t i) const
{
    return Shown(m_text.data() + LineBegin(i), LineLength(i));
}

QString AfxTextView::toPlainText() const
{
    QString all;
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
        if (i > 0)
            all += u'\n';
        all += LineText(i);
    }
    return all;
}

int AfxTextView::CharacterCount() const
{
    return PositionOf(Place{m_starts.size() - 1, LineLength(m_starts.size() - 1)});
}

AfxTextView::Place AfxTextView::PlaceOf(int position) const
{
    std::size_t left = static_cast<std::size_t>(std::max(position, 0));
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
        const std::size_t n = LineLength(i);
        if (left <= n || i + 1 == m_starts.size())
            return Place{i, std::min(left, n)};
        left -= n + 1;
    }
    return Place{};
}

int AfxTextView::PositionOf(const Place& place) const
{
    // The bytes before the line, less one for each CR LF break among them.
    std::size_t nCrLf = 0;
    for (std::size_t i = 0; i < place.line; ++i)
        nCrLf += m_starts[i + 1] - LineEnd(i) - 1;
    return static_cast<int>(std::min<std::size_t>(m_starts[place.line] - nCrLf + place.column, INT32_MAX));
}

AfxTextView::Selection AfxTextView::textCursor() const
{
    return Selection{PositionOf(m_anchor), PositionOf(m_cursor)};
}

void AfxTextView::setTextCursor(const Selection& selection)
{
    m_anchor = PlaceOf(selection.anchor);
    m_cursor = PlaceOf(selection.position);
    m_desiredX = -1;
    EnsureVisible(m_cursor);
    RestartCaret();
    viewport()->update();
}

void AfxTextView::selectAll()
{
    m_anchor = Place{};
    m_cursor = Place{m_starts.size() - 1, LineLength(m_starts.size() - 1)};
    m_desiredX = -1;
    RestartCaret();
    viewport()->update();
}

QString AfxTextView::SelectedText() const
{
    const Place from = std::min(m_anchor, m_cursor);
    const Place to = std::max(m_anchor, m_cursor);
    QString text;
    for (std::size_t i = from.line; i <= to.line; ++i) {
        const std::size_t first = i == from.line ? from.column : 0;
        const std::size_t last = i == to.line ? to.column : LineLength(i);
        QString part = Shown(m_text.data() + LineBegin(i) + first, last - first);
        part.replace(QChar(kCarriageReturnSymbol), u'\r');
        text += part;
        if (i != to.line)
            text += u'\n';
    }
    return text;
}

void AfxTextView::copy()
{
    if (m_anchor == m_cursor)
        return;
    QGuiApplication::clipboard()->setText(SelectedText());
}

int AfxTextView::LineHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int AfxTextView::VisibleLines() const
{
    return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
}

int AfxTextView::XOf(std::size_t line, std::size_t column) const
{
    if (column == 0)
        return kMargin;
    return kMargin + fontMetrics().horizontalAdvance(Shown(m_text.data() + LineBegin(line), column));
}

std::size_t AfxTextView::ColumnAtX(std::size_t line, int x) const
{
    // The column boundary nearest to x: the widths of a line's beginnings only grow.
    const QString shown = LineText(line);
    const QFontMetrics fm = fontMetrics();
    std::size_t lo = 0;
    std::size_t hi = static_cast<std::size_t>(shown.size());
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (kMargin + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(mid))) <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo < static_cast<std::size_t>(shown.size())) {
        const int left = kMargin + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(lo)));
        const int right = kMargin + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(lo + 1)));
        if (x - left > right - x)
            ++lo;
    }
    return lo;
}

AfxTextView::Place AfxTextView::PlaceAt(QPoint viewportPoint) const
{
    const int y = viewportPoint.y() - kMargin;
    const long long row = y < 0 ? -1 : y / LineHeight();
    const long long line = static_cast<long long>(verticalScrollBar()->value()) + row;
    if (line < 0)
        return Place{0, 0};
    if (static_cast<std::size_t>(line) >= m_starts.size())
        return Place{m_starts.size() - 1, LineLength(m_starts.size() - 1)};
    const auto i = static_cast<std::size_t>(line);
    return Place{i, ColumnAtX(i, viewportPoint.x() + horizontalScrollBar()->value())};
}

void AfxTextView::MoveTo(Place place, bool bKeepAnchor)
{
    m_cursor = place;
    if (!bKeepAnchor)
        m_anchor = place;
    EnsureVisible(m_cursor);
    RestartCaret();
    viewport()->update();
}

void AfxTextView::EnsureVisible(const Place& place)
{
    QScrollBar* pV = verticalScrollBar();
    const auto line = static_cast<int>(std::min<std::size_t>(place.line, static_cast<std::size_t>(INT32_MAX)));
    if (line < pV->value())
        pV->setValue(line);
    else if (line >= pV->value() + VisibleLines())
        pV->setValue(line - VisibleLines() + 1);
    QScrollBar* pH = horizontalScrollBar();
    const int x = XOf(place.line, place.column);
    const int width = viewport()->width();
    if (x - kMargin < pH->value())
        pH->setValue(std::max(0, x - kMargin - width / 4));
    else if (x + kMargin > pH->value() + width)
        pH->setValue(x + kMargin - width + width / 4);
}

void AfxTextView::UpdateScrollBars()
{
    const auto nLines = static_cast<int>(std::min<std::size_t>(m_starts.size(), static_cast<std::size_t>(INT32_MAX)));
    QScrollBar* pV = verticalScrollBar();
    pV->setPageStep(VisibleLines());
    pV->setRange(0, std::max(0, nLines - VisibleLines()));
    QScrollBar* pH = horizontalScrollBar();
    pH->setPageStep(viewport()->width());
    pH->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    pH->setRange(0, std::max(0, m_textWidth + 2 * kMargin - viewport()->width()));
}

void AfxTextView::RestartCaret()
{
    m_bCaretOn = true;
    const int interval = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        m_caretTimer.start(interval, this);
    else
        m_caretTimer.stop();
}

void AfxTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics fm = fontMetrics();
    const QPalette& pal = palette();
    const int lineHeight = LineHeight();
    const int dx = horizontalScrollBar()->value();
    const std::size_t first = static_cast<std::size_t>(verticalScrollBar()->value());
    const Place from = std::min(m_anchor, m_cursor);
    const Place to = std::max(m_anchor, m_cursor);
    int widest = m_textWidth;

    for (std::size_t i = first, row = 0; i < m_starts.size(); ++i, ++row) {
        const int top = kMargin + static_cast<int>(row) * lineHeight;
        if (top >= viewport()->height())
            break;
        const QString shown = LineText(i);
        const int baseline = top + fm.ascent();
        const int x0 = kMargin - dx;
        const bool bSelected = from != to && from.line <= i && i <= to.line;
        if (!bSelected) {
            painter.setPen(pal.color(QPalette::Text));
            painter.drawText(x0, baseline, shown);
        } else {
            const auto a = static_cast<qsizetype>(i == from.line ? from.column : 0);
            const auto b = static_cast<qsizetype>(i == to.line ? to.column : shown.size());
            const int xa = x0 + fm.horizontalAdvance(shown.left(a));
            const int xb = x0 + fm.horizontalAdvance(shown.left(b));
            // A selected line break shows as a space's width of highlight.
            const int xEnd = i != to.line ? xb + fm.horizontalAdvance(u' ') : xb;
            painter.fillRect(QRect(xa, top, xEnd - xa, lineHeight), pal.color(QPalette::Highlight));
            painter.setPen(pal.color(QPalette::Text));
            painter.drawText(x0, baseline, shown.left(a));
            painter.drawText(xb, baseline, shown.mid(b));
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(xa, baseline, shown.mid(a, b - a));
        }
        widest = std::max(widest, fm.horizontalAdvance(shown));
        if (m_bCaretOn && hasFocus() && i == m_cursor.line) {
            const int x = x0 + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(m_cursor.column)));
            painter.fillRect(QRect(x, top, 1, lineHeight), pal.color(QPalette::Text));
        }
    }
    if (widest > m_textWidth) {
        m_textWidth = widest;
        UpdateScrollBars();
    }
}

void AfxTextView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
}

void AfxTextView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void AfxTextView::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (pEvent == QKeySequence::Copy) {
        copy();
        return;
    }
    const bool bShift = pEvent->modifiers() & Qt::ShiftModifier;
    const bool bCtrl = pEvent->modifiers() & Qt::ControlModifier;
    const std::size_t nLast = m_starts.size() - 1;
    Place place = m_cursor;
    bool bVertical = false;
    switch (pEvent->key()) {
    case Qt::Key_Left:
        if (bCtrl) {
            place = WordStep(place, false);
            break;
        }
        if (!bShift && m_anchor != m_cursor)
            place = std::min(m_anchor, m_cursor);
        else if (place.column > 0)
            --place.column;
        else if (place.line > 0)
            place = Place{place.line - 1, LineLength(place.line - 1)};
        break;
    case Qt::Key_Right:
        if (bCtrl) {
            place = WordStep(place, true);
            break;
        }
        if (!bShift && m_anchor != m_cursor)
            place = std::max(m_anchor, m_cursor);
        else if (place.column < LineLength(place.line))
            ++place.column;
        else if (place.line < nLast)
            place = Place{place.line + 1, 0};
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const std::size_t step = pEvent->key() == Qt::Key_Up || pEvent->key() == Qt::Key_Down
                                     ? 1
                                     : static_cast<std::size_t>(VisibleLines());
        const bool bUp = pEvent->key() == Qt::Key_Up || pEvent->key() == Qt::Key_PageUp;
        if (m_desiredX < 0)
            m_desiredX = XOf(place.line, place.column);
        if (bUp && place.line == 0) {
            place.column = 0;
        } else if (!bUp && place.line == nLast) {
            place.column = LineLength(nLast);
        } else {
            place.line = bUp ? (place.line > step ? place.line - step : 0) : std::min(nLast, place.line + step);
            place.column = ColumnAtX(place.line, m_desiredX);
        }
        if (pEvent->key() == Qt::Key_PageUp || pEvent->key() == Qt::Key_PageDown) {
            QScrollBar* pV = verticalScrollBar();
            pV->setValue(pV->value() + (bUp ? -1 : 1) * VisibleLines());
        }
        bVertical = true;
        break;
    }
    case Qt::Key_Home:
        place = bCtrl ? Place{} : Place{place.line, 0};
        break;
    case Qt::Key_End:
        place = bCtrl ? Place{nLast, LineLength(nLast)} : Place{place.line, LineLength(place.line)};
        break;
    default:
        QAbstractScrollArea::keyPressEvent(pEvent);
        return;
    }
    if (!bVertical)
        m_desiredX = -1;
    MoveTo(place, bShift);
}

AfxTextView::Place AfxTextView::WordStep(Place place, bool bForward) const
{
    // As Qt's text widgets: forward to the start of the next word, back to the start of this
    // or the previous one; over a line's end to the next or the previous line.
    const QString shown = LineText(place.line);
    const auto n = static_cast<std::size_t>(shown.size());
    const auto isWord = [&shown](std::size_t i) { return shown[static_cast<qsizetype>(i)].isLetterOrNumber(); };
    std::size_t c = place.column;
    if (bForward) {
        if (c == n)
            return place.line + 1 < m_starts.size() ? Place{place.line + 1, 0} : place;
        while (c < n && isWord(c))
            ++c;
        while (c < n && !isWord(c))
            ++c;
    } else {
        if (c == 0)
            return place.line > 0 ? Place{place.line - 1, LineLength(place.line - 1)} : place;
        while (c > 0 && !isWord(c - 1))
            --c;
        while (c > 0 && isWord(c - 1))
            --c;
    }
    return Place{place.line, c};
}

void AfxTextView::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton) {
        pEvent->ignore();
        return;
    }
    m_desiredX = -1;
    m_bDragging = true;
    MoveTo(PlaceAt(pEvent->position().toPoint()), pEvent->modifiers() & Qt::ShiftModifier);
}

void AfxTextView::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bDragging || !(pEvent->buttons() & Qt::LeftButton))
        return;
    MoveTo(PlaceAt(pEvent->position().toPoint()), true);
}

void AfxTextView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        m_bDragging = false;
}

void AfxTextView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    // The word under the pointer: its letters and digits.
    const Place at = PlaceAt(pEvent->position().toPoint());
    const QString shown = LineText(at.line);
    const auto isWord = [&shown](std::size_t i) { return shown[static_cast<qsizetype>(i)].isLetterOrNumber(); };
    std::size_t begin = at.column;
    std::size_t end = at.column;
    while (begin > 0 && isWord(begin - 1))
        --begin;
    while (end < static_cast<std::size_t>(shown.size()) && isWord(end))
        ++end;
    if (begin == end)
        return;
    m_anchor = Place{at.line, begin};
    MoveTo(Place{at.line, end}, true);
}

void AfxTextView::focusInEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusInEvent(pEvent);
    RestartCaret();
    viewport()->update();
}

void AfxTextView::focusOutEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusOutEvent(pEvent);
    m_caretTimer.stop();
    viewport()->update();
}

void AfxTextView::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() != m_caretTimer.timerId()) {
        QAbstractScrollArea::timerEvent(pEvent);
        return;
    }
    m_bCaretOn = !m_bCaretOn;
    viewport()->update();
}

void AfxTextView::changeEvent(QEvent* pEvent)
{
    QAbstractScrollArea::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange) {
        m_textWidth = XOf(m_longestLine, LineLength(m_longestLine));
        UpdateScrollBars();
    }
}
