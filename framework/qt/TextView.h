// SPDX-License-Identifier: MIT
#pragma once
// TextView: the read-only text view that draws CRichEditCtrl. It keeps the text as the
// Windows-1251 bytes it was given, with the start of each line, and lays out and converts only
// the lines on the screen, as viewers of large logs do: a text of 50 MB shows at once and
// costs its own size and two words a line.
//
// Lines are separated by LF, or CR LF; a lone CR is a character of its line, shown as the
// symbol for carriage return (U+240D). Lines are never wrapped: they scroll sideways. A
// position is a character offset in the text as the view shows it, each line break counting
// one, as in Qt's text widgets (positions past 2^31 - 1 are answered as that).
//
// What the user can do, as in the text views of the Linux desktops: select with the mouse
// (press and drag, the view scrolling on while the pointer is held above, below or beside
// it; Shift+click to extend; a double-click for a word, a triple-click for the line) and
// with the keys (the arrows, Ctrl with them by words, Home and End, Page Up and Page Down,
// Ctrl+Home and Ctrl+End for the whole text, Shift with any of them to select), select all
// (Ctrl+A), copy the selection (Ctrl+C), and scroll with the wheel, the bars and the keys. A
// selection made with the mouse or the keys is also the X primary selection, so a middle
// click pastes it elsewhere. A caret blinks at the cursor while the view has the focus. The
// font, the colours and the margin are those of the widget, as Qt's plain text view draws
// them.
//
// A screen reader reads the view through its accessible interface (TextViewAccessible.h):
// a read-only text with the Text interface over these lines, told of every change of the
// text, the caret and the selection.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* pParent = nullptr);

    // The selection: the anchor, where it began, and the position, where the cursor is.
    struct Selection {
        int anchor = 0;
        int position = 0;
        [[nodiscard]] bool hasSelection() const { return anchor != position; }
        [[nodiscard]] int selectionStart() const { return anchor < position ? anchor : position; }
        [[nodiscard]] int selectionEnd() const { return anchor < position ? position : anchor; }
    };

    // Replaces the whole text: Windows-1251 bytes. The selection goes, the view shows the
    // start.
    void SetText(std::string bytes);
    // The bytes as given.
    [[nodiscard]] const std::string& Bytes() const { return m_text; }

    [[nodiscard]] std::size_t LineCount() const { return m_starts.size(); }
    // Line i as shown ("\u240D" for a lone CR).
    [[nodiscard]] QString LineText(std::size_t i) const;
    // The whole text as shown, lines separated by "\n".
    [[nodiscard]] QString toPlainText() const;
    // Characters of the text, each line break counting one.
    [[nodiscard]] int CharacterCount() const;

    [[nodiscard]] bool HasSelection() const { return m_anchor != m_cursor; }
    [[nodiscard]] Selection textCursor() const;
    // Positions are clamped to the text.
    void setTextCursor(const Selection& selection);
    void selectAll();
    // The selected text for the clipboard: lines separated by "\n", a lone CR as "\r", every
    // other character as it is (a no-break space stays one). Empty without a selection.
    [[nodiscard]] QString SelectedText() const;
    // Puts SelectedText() on the clipboard; nothing without a selection.
    void copy();

    // For the accessible interface. Positions are clamped to the text.
    // The characters from position from up to to, as shown: lines separated by "\n".
    [[nodiscard]] QString TextBetween(int from, int to) const;
    // The line at position: its first position and the first position of the next line (the
    // end of the text for the last line), so that the line break belongs to its line.
    [[nodiscard]] std::pair<int, int> LineBoundsAt(int position) const;
    // The piece of its line that position falls in: a word (a run of letters and digits) or
    // a run of the other characters between words; a line break is a piece of its own. At
    // the end of the text, the empty piece there.
    [[nodiscard]] std::pair<int, int> WordBoundsAt(int position) const;
    // Where the character at position is drawn, in viewport coordinates: the width of the
    // character (a space's for a line break and the end of the text), the line's height.
    [[nodiscard]] QRect CharacterRect(int position) const;
    // The position nearest to a point in viewport coordinates.
    [[nodiscard]] int PositionAt(QPoint viewportPoint) const;
    // Scrolls so that the position shows.
    void EnsurePositionVisible(int position);
    // The caret's rectangle, in viewport coordinates (also where the view has no focus).
    [[nodiscard]] QRect CaretRect() const;

    // The view answers the caret's rectangle (Qt::ImCursorRectangle, in the widget's
    // coordinates), so that a menu opened from the keyboard can stand at the caret.
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    class PrimarySelection;

    // A place in the text: a line and a column (a character of that line).
    struct Place {
        std::size_t line = 0;
        std::size_t column = 0;
        friend bool operator==(const Place&, const Place&) = default;
        friend bool operator<(const Place& a, const Place& b)
        {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
    };

    [[nodiscard]] std::size_t LineBegin(std::size_t i) const { return m_starts[i]; }
    // The line that holds the character position (the last line for positions past the end).
    [[nodiscard]] std::size_t LineOfPosition(std::size_t position) const;
    [[nodiscard]] std::size_t LineEnd(std::size_t i) const;
    [[nodiscard]] std::size_t LineLength(std::size_t i) const { return LineEnd(i) - LineBegin(i); }
    [[nodiscard]] Place PlaceOf(int position) const;
    [[nodiscard]] int PositionOf(const Place& place) const;

    [[nodiscard]] int LineHeight() const;
    [[nodiscard]] int VisibleLines() const;
    // The x of a column of a line, in the text's own coordinates (before scrolling).
    [[nodiscard]] int XOf(std::size_t line, std::size_t column) const;
    [[nodiscard]] Place PlaceAt(QPoint viewportPoint) const;
    [[nodiscard]] std::size_t ColumnAtX(std::size_t line, int x) const;

    // Where Ctrl+Right (bForward) or Ctrl+Left moves the cursor from place.
    [[nodiscard]] Place WordStep(Place place, bool bForward) const;
    // Moves the cursor; the anchor goes with it unless bKeepAnchor.
    void MoveTo(Place place, bool bKeepAnchor);
    // After the anchor or the cursor moved from where they were: tells a screen reader, and
    // makes a selection made by the user the primary selection (bUser).
    void SelectionMoved(const Place& anchorBefore, const Place& cursorBefore, bool bUser);
    // The selection becomes the X primary selection, its text made only when asked for.
    void OfferPrimarySelection();
    void EnsureVisible(const Place& place);
    void UpdateScrollBars();
    void RestartCaret();

    std::string m_text;
    std::vector<std::size_t> m_starts;     // the byte where each line begins
    std::vector<std::size_t> m_positions;  // the character position where each line begins
    std::size_t m_longestLine = 0;      // the line with the most bytes
    int m_textWidth = 0;                // the widest line seen so far, in pixels
    Place m_anchor;
    Place m_cursor;
    int m_desiredX = -1;  // the x that Up and Down keep, -1 for the cursor's own
    bool m_bDragging = false;
    bool m_bCaretOn = false;
    QBasicTimer m_caretTimer;
    // While a drag holds the pointer outside the viewport, the selection follows it there.
    QBasicTimer m_dragScrollTimer;
    QPoint m_dragPoint;
    // The last double-click, so that a press soon after it at the same place selects the line.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
    // Counts the texts set, so that a primary selection offered from an earlier text gives
    // nothing.
    unsigned m_nTextGeneration = 0;
};
