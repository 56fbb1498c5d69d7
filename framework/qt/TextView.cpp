// SPDX-License-Identifier: MIT
#include "framework/qt/TextView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "framework/CodePage.h"
#include "framework/qt/TextViewAccessible.h"

namespace {

// The margin around the text, as Qt's plain text view keeps it.
constexpr int kMargin = 4;
// Drawn for a carriage return that is not part of a line break, which would otherwise be
// invisible; copying turns it back into '\r'.
constexpr char16_t kCarriageReturnSymbol = 0x240D;

// The character each byte shows as.
const std::array<char16_t, 256>& ShownCharacters()
{
    // Built once, on the first call, and shared by all views.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[static_cast<std::size_t>(b)] = static_cast<char16_t>(codepage::ToUnicode(static_cast<unsigned char>(b)));
        t['\r'] = kCarriageReturnSymbol;
        return t;
    }();
    return table;
}

// Gives exactly one QChar for each byte, so a column within a line is both a byte offset from the
// line's start in m_text and an index into the shown string. Code that uses LineBegin(i) + column
// beside shown.left(column) depends on this.
QString Shown(const char* p, std::size_t n)
{
    const std::array<char16_t, 256>& table = ShownCharacters();
    QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
    QChar* pOut = s.data();
    // Through unsigned char, since a plain char may be negative for bytes from 0x80 up and would
    // then index outside the table.
    for (std::size_t i = 0; i < n; ++i)
        pOut[i] = QChar(table[static_cast<unsigned char>(p[i])]);
    return s;
}

// Qt's cursor and accessibility interfaces count in int, the line tables in size_t; a larger value
// is reported as INT32_MAX.
int ClampToInt(std::size_t n)
{
    return static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
}

// A screen reader is told of a new text with the old and the new text; of a large one, the
// first characters only (it reads the rest through the Text interface, as it needs it).
constexpr int kAnnouncedCharacters = 1 << 20;

// While the pointer is held outside the view during a drag, the selection follows it there
// this often.
constexpr int kDragScrollMs = 50;

// The autoscroll of a drag: how many lines beyond the edge the pointer is, the row above
// the first being -1.
long long RowOf(int y, int lineHeight)
{
    // Rounds away from zero for a negative y, because plain division would give row 0 for the
    // pixels just above the text. With a line height of 16, y = -1 and y = -16 give -1, and y =
    // -17 gives -2.
    return y >= 0 ? y / lineHeight : -((-y + lineHeight - 1) / lineHeight);
}

}  // namespace

// The view's selection as the X primary selection: its text is made only when another
// program asks for it, so selecting the whole of a large text costs nothing. When the view
// gets another text, the selection's text is kept (Keep) where it is not too large to copy,
// so that it can still be pasted; otherwise it gives nothing.
class TextView::PrimarySelection : public QMimeData {
public:
    // Holds positions instead of text; the generation ties them to the text they were taken from,
    // so they are not applied to a later one.
    PrimarySelection(TextView* pView, int from, int to, unsigned nGeneration)
        : m_pView(pView), m_from(from), m_to(to), m_nGeneration(nGeneration)
    {
    }
    // Whether this is the selection of the view's present text.
    [[nodiscard]] bool Of(const TextView* pView) const
    {
        return m_pView == pView && pView->m_nTextGeneration == m_nGeneration && !m_bKept;
    }
    // The view's text is about to go: the selection's text is made now.
    void Keep()
    {
        // Has to run while the old text is in place, since Text() reads it through m_pView.
        // m_bKept is set even for a selection that is too large: retrieveData then hands out the
        // empty m_kept and no longer looks at the view.
        if (m_to - m_from <= kKeptCharacters)
            m_kept = Text();
        m_bKept = true;
    }
    [[nodiscard]] QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    [[nodiscard]] bool hasFormat(const QString& mimeType) const override
    {
        return mimeType == QLatin1String("text/plain");
    }

protected:
    [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (mimeType != QLatin1String("text/plain"))
            return QVariant();
        // A kept text is answered before the view is looked at, so it can be pasted even after the
        // view is gone. Otherwise a destroyed view or a changed generation gives nothing.
        if (m_bKept)
            return m_kept;
        if (!m_pView || m_pView->m_nTextGeneration != m_nGeneration)
            return QVariant();
        return Text();
    }

private:
    // A selection of more characters than this is not kept past its text.
    static constexpr int kKeptCharacters = 1 << 20;

    // Needs a live view that still holds the text of m_nGeneration; the callers make sure of this
    // first. TextBetween returns the display form, so the symbol is turned back into the real
    // carriage return.
    [[nodiscard]] QString Text() const
    {
        QString text = m_pView->TextBetween(m_from, m_to);
        text.replace(QChar(kCarriageReturnSymbol), u'\r');
        return text;
    }

    // Becomes null when the view is destroyed, as the clipboard may hold this object for longer
    // than the view lives.
    QPointer<TextView> m_pView;
    int m_from;
    int m_to;
    unsigned m_nGeneration;
    bool m_bKept = false;
    QString m_kept;
};

TextView::TextView(QWidget* pParent) : QAbstractScrollArea(pParent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The vertical bar counts lines, so a single step is one line.
    verticalScrollBar()->setSingleStep(1);
    afx::InstallTextViewAccessible();
    // Sets up what the other methods rely on: even an empty text has one line, so m_starts and
    // m_positions have an entry and m_starts.size() - 1 is a valid index.
    SetText({});
}

// Replaces the text and rebuilds what derives from it: line starts in bytes, line positions in
// characters, the longest line and the text width. The order matters: the old text is read for the
// screen reader and the primary selection before it is replaced, and the positions need the
// finished m_starts.
void TextView::SetText(std::string bytes)
{
    // What a screen reader hears of the change, while the old text is still there.
    const bool bAnnounce = QAccessible::isActive();
    const QString oldText = bAnnounce ? TextBetween(0, kAnnouncedCharacters) : QString();
    // A selection of the old text that is the primary selection can still be pasted.
    if (QClipboard* pClipboard = QGuiApplication::clipboard(); pClipboard->supportsSelection()) {
        if (auto* pPrimary = dynamic_cast<PrimarySelection*>(
                const_cast<QMimeData*>(pClipboard->mimeData(QClipboard::Selection)));
            pPrimary && pPrimary->Of(this))
            pPrimary->Keep();
    }

    // Raised after Keep(), because Of() compares generations and would no longer recognise the
    // selection.
    ++m_nTextGeneration;
    m_text = std::move(bytes);
    // Room for every line's start at once (a large text has hundreds of thousands).
    std::vector<std::size_t>().swap(m_starts);
    m_starts.reserve(static_cast<std::size_t>(std::count(m_text.begin(), m_text.end(), '\n')) + 1);
    m_starts.push_back(0);
    m_longestLine = 0;
    std::size_t longest = 0;
    const char* const p = m_text.data();
    // Each line feed closes a line and opens the next one at the byte after it: "ab\r\nc" gives
    // the starts 0 and 4, and a text that ends in a line feed gets an empty last line. Lengths are
    // compared in bytes, and on a tie the earlier line stays.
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
    // No line feed closes the last line, so the loop has not measured it.
    if (m_text.size() - m_starts.back() > longest)
        m_longestLine = m_starts.size() - 1;
    m_positions.resize(m_starts.size());
    std::size_t position = 0;
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
        m_positions[i] = position;
        position += LineLength(i) + 1;
    }
    // Places in the old text may lie beyond the new one, so both ends go back to the start.
    m_anchor = m_cursor = Place{};
    m_desiredX = -1;
    // Lines of about the same length differ little in width: the longest one sets the width
    // to begin with, and a wider one widens it when it is drawn.
    m_textWidth = XOf(m_longestLine, LineLength(m_longestLine));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();

    if (bAnnounce) {
        QAccessibleTextUpdateEvent changed(this, 0, oldText, TextBetween(0, kAnnouncedCharacters));
        QAccessible::updateAccessibility(&changed);
        QAccessibleTextCursorEvent moved(this, 0);
        QAccessible::updateAccessibility(&moved);
    }
}

// The byte offset just past the line's shown characters, its "\n" or "\r\n" left out. The last
// line runs to the end of the text, so a "\r" there belongs to it and is shown.
std::size_t TextView::LineEnd(std::size_t i) const
{
    if (i + 1 == m_starts.size())
        return m_text.size();
    const std::size_t lf = m_starts[i + 1] - 1;
    return lf > m_starts[i] && m_text[lf - 1] == '\r' ? lf - 1 : lf;
}

QString TextView::LineText(std::size_t i) const
{
    return Shown(m_text.data() + LineBegin(i), LineLength(i));
}

// Joins the lines with '\n' whichever line break they had; other carriage returns come out as
// their symbol.
QString TextView::toPlainText() const
{
    QString all;
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
        if (i > 0)
            all += u'\n';
        all += LineText(i);
    }
    return all;
}

// The position just past the last character, which is also the largest one that PlaceOf does not
// cut.
int TextView::CharacterCount() const
{
    return PositionOf(Place{m_starts.size() - 1, LineLength(m_starts.size() - 1)});
}

std::size_t TextView::LineOfPosition(std::size_t position) const
{
    // The last line that begins at or before the position: a line's end belongs to it.
    const auto after = std::upper_bound(m_positions.begin(), m_positions.end(), position);
    return static_cast<std::size_t>(after - m_positions.begin()) - 1;
}

// Takes any int: a negative position becomes the start of the text, and one beyond the end becomes
// the end of the last line.
TextView::Place TextView::PlaceOf(int position) const
{
    const auto at = static_cast<std::size_t>(std::max(position, 0));
    const std::size_t line = LineOfPosition(at);
    return Place{line, std::min(at - m_positions[line], LineLength(line))};
}

int TextView::PositionOf(const Place& place) const
{
    return ClampToInt(m_positions[place.line] + place.column);
}

TextView::Selection TextView::textCursor() const
{
    return Selection{PositionOf(m_anchor), PositionOf(m_cursor)};
}

// Scrolls the caret into view but, by passing false for bUser, leaves the primary selection as it
// is.
void TextView::setTextCursor(const Selection& selection)
{
    const Place anchorBefore = m_anchor;
    const Place cursorBefore = m_cursor;
    m_anchor = PlaceOf(selection.anchor);
    m_cursor = PlaceOf(selection.position);
    m_desiredX = -1;
    EnsureVisible(m_cursor);
    RestartCaret();
    viewport()->update();
    SelectionMoved(anchorBefore, cursorBefore, false);
}

// Leaves the view scrolled where it is, although the caret goes to the end of the text. The
// primary selection is not offered here; keyPressEvent does that itself for the shortcut.
void TextView::selectAll()
{
    const Place anchorBefore = m_anchor;
    const Place cursorBefore = m_cursor;
    m_anchor = Place{};
    m_cursor = Place{m_starts.size() - 1, LineLength(m_starts.size() - 1)};
    m_desiredX = -1;
    RestartCaret();
    viewport()->update();
    SelectionMoved(anchorBefore, cursorBefore, false);
}

// Called after m_anchor and m_cursor have changed, with their former values, to report the
// difference. bUser is true for moves by key or mouse, which also offer the selection as the
// primary one.
void TextView::SelectionMoved(const Place& anchorBefore, const Place& cursorBefore, bool bUser)
{
    // Only while a screen reader listens (the events would go nowhere otherwise).
    if (QAccessible::isActive()) {
        const int position = PositionOf(m_cursor);
        if (!(cursorBefore == m_cursor)) {
            QAccessibleTextCursorEvent moved(this, position);
            QAccessible::updateAccessibility(&moved);
        }
        const bool bWasSelected = !(anchorBefore == cursorBefore);
        // Compares the ranges and not which end the caret is at: when the ends of a selection from
        // 3 to 7 swap, a caret event is sent but no selection event.
        const bool bSame = std::min(anchorBefore, cursorBefore) == std::min(m_anchor, m_cursor) &&
                           std::max(anchorBefore, cursorBefore) == std::max(m_anchor, m_cursor);
        if ((bWasSelected || HasSelection()) && !(bSame && bWasSelected == HasSelection())) {
            const Selection now = textCursor();
            QAccessibleTextSelectionEvent selected(this, now.selectionStart(), now.selectionEnd());
            selected.setCursorPosition(position);
            QAccessible::updateAccessibility(&selected);
        }
    }
    // A drag offers its selection when the button is released.
    if (bUser && HasSelection() && !m_bDragging)
        OfferPrimarySelection();
}

void TextView::OfferPrimarySelection()
{
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (!pClipboard->supportsSelection() || !HasSelection())
        return;
    const Selection now = textCursor();
    // The clipboard takes ownership of the object and deletes it once other data replaces it.
    pClipboard->setMimeData(new PrimarySelection(this, now.selectionStart(), now.selectionEnd(), m_nTextGeneration),
                            QClipboard::Selection);
}

// The characters from from up to but not including to, as shown, with '\n' for a line break;
// positions outside the text are clamped. In "ab\r\nc" the range 1 to 4 gives "b\nc".
QString TextView::TextBetween(int from, int to) const
{
    const int count = CharacterCount();
    from = std::clamp(from, 0, count);
    to = std::clamp(to, 0, count);
    if (from >= to)
        return QString();
    const Place a = PlaceOf(from);
    const Place b = PlaceOf(to);
    QString text;
    text.reserve(to - from);
    for (std::size_t i = a.line; i <= b.line; ++i) {
        const std::size_t first = i == a.line ? a.column : 0;
        const std::size_t last = i == b.line ? b.column : LineLength(i);
        text += Shown(m_text.data() + LineBegin(i) + first, last - first);
        if (i != b.line)
            text += u'\n';
    }
    return text;
}

std::pair<int, int> TextView::LineBoundsAt(int position) const
{
    const std::size_t line = PlaceOf(position).line;
    const std::size_t end = line + 1 < m_positions.size() ? m_positions[line + 1] : m_positions[line] + LineLength(line);
    return {ClampToInt(m_positions[line]), ClampToInt(end)};
}

// The run of letters and digits, or the run of other characters, around the position: in "ab, c"
// position 2 gives 2 to 4. At a line's end the range is the line break itself, and at the end of
// the text it is empty.
std::pair<int, int> TextView::WordBoundsAt(int position) const
{
    const Place at = PlaceOf(position);
    const int here = PositionOf(at);
    const QString shown = LineText(at.line);
    const auto n = static_cast<std::size_t>(shown.size());
    if (at.column == n)
        return {here, at.line + 1 < m_starts.size() ? here + 1 : here};
    const auto isWord = [&shown](std::size_t i) { return shown[static_cast<qsizetype>(i)].isLetterOrNumber(); };
    const bool bWord = isWord(at.column);
    std::size_t begin = at.column;
    std::size_t end = at.column;
    while (begin > 0 && isWord(begin - 1) == bWord)
        --begin;
    while (end < n && isWord(end) == bWord)
        ++end;
    const int lineStart = ClampToInt(m_positions[at.line]);
    return {lineStart + static_cast<int>(begin), lineStart + static_cast<int>(end)};
}

// In viewport coordinates, also for a place that is scrolled out of view, whose rectangle then
// lies outside the viewport.
QRect TextView::CharacterRect(int position) const
{
    const Place at = PlaceOf(position);
    const QFontMetrics fm = fontMetrics();
    const int x = XOf(at.line, at.column) - horizontalScrollBar()->value();
    const long long row = static_cast<long long>(at.line) - verticalScrollBar()->value();
    // A distant line can be more pixels away than an int holds, so the product is made in long
    // long and cut to half the int range, which leaves room to add the margin and the height.
    const int y = kMargin + static_cast<int>(std::clamp<long long>(row * LineHeight(), INT32_MIN / 2, INT32_MAX / 2));
    // A line's end has no character of its own and takes the width of a space.
    const int width = at.column < LineLength(at.line)
                          ? fm.horizontalAdvance(QChar(ShownCharacters()[static_cast<unsigned char>(
                                m_text[LineBegin(at.line) + at.column])]))
                          : fm.horizontalAdvance(u' ');
    return QRect(x, y, std::max(1, width), LineHeight());
}

int TextView::PositionAt(QPoint viewportPoint) const
{
    return PositionOf(PlaceAt(viewportPoint));
}

// Scrolls without moving the caret or the selection.
void TextView::EnsurePositionVisible(int position)
{
    EnsureVisible(PlaceOf(position));
    viewport()->update();
}

QRect TextView::CaretRect() const
{
    QRect rect = CharacterRect(PositionOf(m_cursor));
    rect.setWidth(1);
    return rect;
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // CaretRect is relative to the viewport, while the query is answered in the coordinates of the
    // widget around it.
    if (query == Qt::ImCursorRectangle)
        return CaretRect().translated(viewport()->pos());
    return QAbstractScrollArea::inputMethodQuery(query);
}

// Unlike TextBetween, gives real carriage returns instead of their symbol. A "\r\n" line break
// still becomes '\n', since its '\r' is not part of the line.
QString TextView::SelectedText() const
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

void TextView::copy()
{
    // Without a selection the clipboard keeps what it holds.
    if (m_anchor == m_cursor)
        return;
    QGuiApplication::clipboard()->setText(SelectedText());
}

int TextView::LineHeight() const
{
    // At least 1, because callers divide by it.
    return std::max(1, fontMetrics().lineSpacing());
}

int TextView::VisibleLines() const
{
    // Counts whole lines, but at least one, so that paging moves even in a tiny view: 100 pixels
    // with 16-pixel lines give (100 - 8) / 16 = 5.
    return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
}

// Measured from the left of the unscrolled text, margin included; callers subtract the horizontal
// scroll value to get viewport coordinates.
int TextView::XOf(std::size_t line, std::size_t column) const
{
    if (column == 0)
        return kMargin;
    return kMargin + fontMetrics().horizontalAdvance(Shown(m_text.data() + LineBegin(line), column));
}

std::size_t TextView::ColumnAtX(std::size_t line, int x) const
{
    // The column boundary nearest to x: the widths of a line's beginnings only grow.
    const QString shown = LineText(line);
    const QFontMetrics fm = fontMetrics();
    std::size_t lo = 0;
    std::size_t hi = static_cast<std::size_t>(shown.size());
    while (lo < hi) {
        // Rounded up, since lo = mid has to make progress: with lo = 2 and hi = 3, rounding down
        // would give 2 again and the loop would not end.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (kMargin + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(mid))) <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    // lo is now the last boundary at or left of x, and the next one is taken if it is nearer. With
    // 10-pixel characters the boundaries are 4, 14, 24 and 34: x = 27 gives column 2, x = 30 gives
    // 3, and the midpoint 29 stays at 2.
    if (lo < static_cast<std::size_t>(shown.size())) {
        const int left = kMargin + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(lo)));
        const int right = kMargin + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(lo + 1)));
        if (x - left > right - x)
            ++lo;
    }
    return lo;
}

TextView::Place TextView::PlaceAt(QPoint viewportPoint) const
{
    const long long row = RowOf(viewportPoint.y() - kMargin, LineHeight());
    const long long line = static_cast<long long>(verticalScrollBar()->value()) + row;
    if (line < 0)
        return Place{0, 0};
    if (static_cast<std::size_t>(line) >= m_starts.size())
        return Place{m_starts.size() - 1, LineLength(m_starts.size() - 1)};
    const auto i = static_cast<std::size_t>(line);
    return Place{i, ColumnAtX(i, viewportPoint.x() + horizontalScrollBar()->value())};
}

// Moves the caret for keys and the mouse. With bKeepAnchor the selection stretches from m_anchor
// to place, otherwise it collapses there. m_desiredX is left alone: callers that do not move
// vertically reset it.
void TextView::MoveTo(Place place, bool bKeepAnchor)
{
    const Place anchorBefore = m_anchor;
    const Place cursorBefore = m_cursor;
    m_cursor = place;
    if (!bKeepAnchor)
        m_anchor = place;
    EnsureVisible(m_cursor);
    RestartCaret();
    viewport()->update();
    SelectionMoved(anchorBefore, cursorBefore, true);
}

void TextView::EnsureVisible(const Place& place)
{
    QScrollBar* pV = verticalScrollBar();
    const auto line = static_cast<int>(std::min<std::size_t>(place.line, static_cast<std::size_t>(INT32_MAX)));
    // Scrolls no further than needed: a line below the view becomes its last whole line.
    if (line < pV->value())
        pV->setValue(line);
    else if (line >= pV->value() + VisibleLines())
        pV->setValue(line - VisibleLines() + 1);
    QScrollBar* pH = horizontalScrollBar();
    const int x = XOf(place.line, place.column);
    const int width = viewport()->width();
    // Sideways it goes a quarter of the width further than needed, so that moving on by single
    // characters does not scroll at each step. With a width of 400 and a scroll value of 0, x =
    // 500 scrolls to 500 + 4 - 400 + 100 = 204.
    if (x - kMargin < pH->value())
        pH->setValue(std::max(0, x - kMargin - width / 4));
    else if (x + kMargin > pH->value() + width)
        pH->setValue(x + kMargin - width + width / 4);
}

// The vertical bar counts lines, the horizontal one pixels. Has to run after a change of the line
// count, m_textWidth, the font or the viewport's size, from which the ranges derive: 100 lines
// with 5 visible give 0 to 95.
void TextView::UpdateScrollBars()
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

void TextView::RestartCaret()
{
    m_bCaretOn = true;
    // The flash time covers a full cycle of on and off, so the caret toggles after half of it.
    // With a time of 0 or less the timer stops and the caret stays on.
    const int interval = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        m_caretTimer.start(interval, this);
    else
        m_caretTimer.stop();
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics fm = fontMetrics();
    const QPalette& pal = palette();
    const int lineHeight = LineHeight();
    const int dx = horizontalScrollBar()->value();
    // The scroll value is the index of the first visible line, so painting costs no more for a
    // long text than for a short one.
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
            // Drawn in three pieces, split at the columns a and b. For a line wholly inside the
            // selection a is 0 and b its length, so the outer pieces are empty.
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
        // Drawn after the text, so that the caret lies on top of it and of the highlight.
        if (m_bCaretOn && hasFocus() && i == m_cursor.line) {
            const int x = x0 + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(m_cursor.column)));
            painter.fillRect(QRect(x, top, 1, lineHeight), pal.color(QPalette::Text));
        }
    }
    // A drawn line was wider than the one with the most bytes, which had set the width. It can
    // only grow here; SetText and a font change measure it anew.
    if (widest > m_textWidth) {
        m_textWidth = widest;
        UpdateScrollBars();
    }
}

void TextView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
}

void TextView::scrollContentsBy(int, int)
{
    // The vertical offset is in lines and not in pixels, so the picture is not shifted but drawn
    // again from the scroll values.
    viewport()->update();
}

void TextView::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent == QKeySequence::SelectAll) {
        selectAll();
        OfferPrimarySelection();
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
        // Without Shift, a selection collapses to its start and the caret goes no further; Right
        // below collapses it to its end.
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
        // Taken at the first vertical step and kept for the following ones: from x = 300 across a
        // short line, the caret comes back to about x = 300 on the next long one. XOf gives at
        // least kMargin, so -1 can mean unset.
        if (m_desiredX < 0)
            m_desiredX = XOf(place.line, place.column);
        // With no line left to go to, the caret goes to the start of the first line or the end of
        // the last.
        if (bUp && place.line == 0) {
            place.column = 0;
        } else if (!bUp && place.line == nLast) {
            place.column = LineLength(nLast);
        } else {
            place.line = bUp ? (place.line > step ? place.line - step : 0) : std::min(nLast, place.line + step);
            place.column = ColumnAtX(place.line, m_desiredX);
        }
        // The view scrolls by the same page, so the caret keeps its height in the view as far as
        // the scroll range allows.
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
    // Other keys go to the base class and leave the caret, the selection and m_desiredX as they
    // are.
    default:
        QAbstractScrollArea::keyPressEvent(pEvent);
        return;
    }
    if (!bVertical)
        m_desiredX = -1;
    MoveTo(place, bShift);
}

TextView::Place TextView::WordStep(Place place, bool bForward) const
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
        // In "ab, cd" a step from column 0 passes the word to 2 and then the separators to 4. If
        // no word follows, it stops at the line's end, and the next step goes on to the next line.
        while (c < n && isWord(c))
            ++c;
        while (c < n && !isWord(c))
            ++c;
    } else {
        if (c == 0)
            return place.line > 0 ? Place{place.line - 1, LineLength(place.line - 1)} : place;
        // Backwards the separators come first: from column 4 of "ab, cd" to 2, then over the word
        // to 0.
        while (c > 0 && !isWord(c - 1))
            --c;
        while (c > 0 && isWord(c - 1))
            --c;
    }
    return Place{place.line, c};
}

void TextView::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton) {
        // An ignored mouse event is passed on to the parent widget.
        pEvent->ignore();
        return;
    }
    m_desiredX = -1;
    const QPoint point = pEvent->position().toPoint();
    // A press soon after a double-click, where it was: the third click selects the line.
    if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() <= QApplication::doubleClickInterval() &&
        (point - m_doubleClickPoint).manhattanLength() <= QApplication::startDragDistance()) {
        // Cleared, so that a later press is not taken for another third click.
        m_sinceDoubleClick.invalidate();
        const std::size_t line = PlaceAt(point).line;
        // No drag follows, so SelectionMoved offers the line as the primary selection at once.
        m_bDragging = false;
        m_anchor = Place{line, 0};
        MoveTo(Place{line, LineLength(line)}, true);
        return;
    }
    // Set before MoveTo, so that a selection stretched with Shift is not offered until the button
    // is released.
    m_bDragging = true;
    MoveTo(PlaceAt(point), pEvent->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bDragging || !(pEvent->buttons() & Qt::LeftButton))
        return;
    // Remembered for the timer, whose event carries no pointer position.
    m_dragPoint = pEvent->position().toPoint();
    MoveTo(PlaceAt(m_dragPoint), true);
    // Held outside the view, the pointer goes on selecting (and scrolling) without moving.
    if (viewport()->rect().contains(m_dragPoint))
        m_dragScrollTimer.stop();
    else if (!m_dragScrollTimer.isActive())
        m_dragScrollTimer.start(kDragScrollMs, this);
}

void TextView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    m_dragScrollTimer.stop();
    if (m_bDragging) {
        m_bDragging = false;
        // After a plain click there is no selection, and the primary selection stays as it was.
        OfferPrimarySelection();
    }
}

void TextView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    // Started even where no word is hit, so that a third click selects the line there too.
    m_sinceDoubleClick.start();
    m_doubleClickPoint = pEvent->position().toPoint();
    // The word under the pointer: its letters and digits.
    const Place at = PlaceAt(pEvent->position().toPoint());
    const QString shown = LineText(at.line);
    const auto isWord = [&shown](std::size_t i) { return shown[static_cast<qsizetype>(i)].isLetterOrNumber(); };
    std::size_t begin = at.column;
    std::size_t end = at.column;
    // The place is the character boundary nearest to the pointer and may be a word's end, so the
    // search goes both ways. With no letter or digit on either side begin equals end, and the
    // selection stays as it is.
    while (begin > 0 && isWord(begin - 1))
        --begin;
    while (end < static_cast<std::size_t>(shown.size()) && isWord(end))
        ++end;
    if (begin == end)
        return;
    m_bDragging = false;
    m_anchor = Place{at.line, begin};
    MoveTo(Place{at.line, end}, true);
}

void TextView::focusInEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusInEvent(pEvent);
    RestartCaret();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusOutEvent(pEvent);
    m_caretTimer.stop();
    // paintEvent draws the caret only while the view has the focus, so this repaint removes it.
    viewport()->update();
}

void TextView::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() == m_dragScrollTimer.timerId()) {
        // Applies the last pointer position to the view as it is scrolled by now: with the pointer
        // one row above the edge, each tick reaches one line further up until the text begins.
        if (m_bDragging)
            MoveTo(PlaceAt(m_dragPoint), true);
        else
            m_dragScrollTimer.stop();
        return;
    }
    if (pEvent->timerId() != m_caretTimer.timerId()) {
        QAbstractScrollArea::timerEvent(pEvent);
        return;
    }
    m_bCaretOn = !m_bCaretOn;
    viewport()->update();
}

void TextView::changeEvent(QEvent* pEvent)
{
    QAbstractScrollArea::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange) {
        // m_longestLine was chosen by bytes and does not depend on the font, so just its width is
        // measured again.
        m_textWidth = XOf(m_longestLine, LineLength(m_longestLine));
        UpdateScrollBars();
    }
}
