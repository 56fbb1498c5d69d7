// SPDX-License-Identifier: MIT
#include "framework/qt/TextViewAccessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <utility>

#include "framework/qt/TextView.h"

namespace {

// Gives screen readers a read-only text over the lines of the view, through Qt's Text interface.
// It keeps no text or offsets of its own: queries and selection changes go to the view each time,
// so the answers follow its current state. Offsets are the view's character positions, with a line
// break counting one. The before, after and at queries first resolve special offsets, then find a
// piece by boundary type, and hand back its text with its range. Qt creates these objects through
// the factory at the end, which has to be installed first.
class TextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The role is that of an editable text; state() then marks it read-only.
    explicit TextViewAccessible(TextView* pView) : QAccessibleWidget(pView, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the Text interface part lies at another address
        // than the widget part, and a void pointer can't be adjusted later by the caller.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // The name and the description are the widget's; the value would be the whole text,
    // which the Text interface gives in pieces instead.
    [[nodiscard]] QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Value ? QString() : QAccessibleWidget::text(type);
    }

    // The view is a leaf to a screen reader: its viewport and scroll bars, which are child
    // widgets, aren't reported.
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // The Text interface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        // Any index but 0, or an empty selection, answers the range 0 to 0.
        const TextView::Selection now = View()->textCursor();
        const bool bAny = selectionIndex == 0 && now.hasSelection();
        *startOffset = bAny ? now.selectionStart() : 0;
        *endOffset = bAny ? now.selectionEnd() : 0;
    }
    [[nodiscard]] int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }
    // One selection at most: adding one replaces it.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        // Dropping the selection leaves the caret where it is: anchor and position both become the
        // cursor position.
        if (selectionIndex == 0)
            setCursorPosition(cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // The start becomes the anchor and the end the caret, so a start greater than the end
        // makes a backward selection.
        if (selectionIndex == 0)
            View()->setTextCursor(TextView::Selection{startOffset, endOffset});
    }
    [[nodiscard]] int cursorPosition() const override { return View()->textCursor().position; }
    void setCursorPosition(int position) override { View()->setTextCursor(TextView::Selection{position, position}); }

    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        // A negative end offset means up to the end of the text.
        return View()->TextBetween(startOffset, endOffset < 0 ? characterCount() : endOffset);
    }
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                           int* endOffset) const override
    {
        offset = Resolved(offset);
        if (type == QAccessible::NoBoundary)
            return Give(0, offset, startOffset, endOffset);
        const int start = Piece(offset, type).first;
        // Nothing precedes the first piece, and an offset still negative after Resolved() is
        // invalid; both give an empty range at 0.
        if (offset < 0 || start <= 0)
            return Give(0, 0, startOffset, endOffset);
        // The character just before this piece lies in the previous one. In "ab\ncd", by lines,
        // offset 4 is in the piece 3 to 5, so position 2 is looked up and gives 0 to 3, "ab" with
        // its line break.
        const auto [from, to] = Piece(start - 1, type);
        return Give(from, to, startOffset, endOffset);
    }
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                          int* endOffset) const override
    {
        offset = Resolved(offset);
        const int count = characterCount();
        if (type == QAccessible::NoBoundary)
            return Give(offset, count, startOffset, endOffset);
        const int end = Piece(offset, type).second;
        if (offset < 0 || end >= count)
            return Give(count, count, startOffset, endOffset);
        // A piece's end is exclusive, so it's also the first position of the next piece. In
        // "ab\ncd", by lines, offset 1 gives the end 3, and the piece there is 3 to 5, "cd".
        const auto [from, to] = Piece(end, type);
        return Give(from, to, startOffset, endOffset);
    }
    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                       int* endOffset) const override
    {
        offset = Resolved(offset);
        // An offset equal to the count is allowed, since -1 resolves to it.
        if (offset < 0 || offset > characterCount()) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        const auto [from, to] = Piece(offset, type);
        return Give(from, to, startOffset, endOffset);
    }
    [[nodiscard]] int characterCount() const override { return View()->CharacterCount(); }

    // In screen coordinates, as the interface answers them.
    [[nodiscard]] QRect characterRect(int offset) const override
    {
        const QRect rect = View()->CharacterRect(offset);
        return QRect(View()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = View()->viewport()->mapFromGlobal(point);
        // PositionAt() answers the nearest position even for a point outside, so the viewport is
        // checked first.
        return View()->viewport()->rect().contains(local) ? View()->PositionAt(local) : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The start is scrolled to last, so that it's the end that showing wins when both don't
        // fit.
        View()->EnsurePositionVisible(endIndex);
        View()->EnsurePositionVisible(startIndex);
    }
    // Plain text: no attributes, the same over the whole text.
    [[nodiscard]] QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    // The cast holds because the constructor takes only a TextView.
    [[nodiscard]] TextView* View() const { return static_cast<TextView*>(widget()); }

    // -1 stands for the end of the text and -2 for the caret, as in Qt's own text interfaces.
    [[nodiscard]] int Resolved(int offset) const
    {
        if (offset == -1)
            return characterCount();
        if (offset == -2)
            return cursorPosition();
        return offset;
    }

    // The piece of the text of the kind that the offset falls in.
    [[nodiscard]] std::pair<int, int> Piece(int offset, QAccessible::TextBoundaryType type) const
    {
        const int count = characterCount();
        switch (type) {
        case QAccessible::CharBoundary:
            // In a text of 3 characters, offset 1 gives 1 to 2 and offset 3 gives the empty range
            // 3 to 3.
            return offset < count ? std::pair(offset, offset + 1) : std::pair(count, count);
        case QAccessible::WordBoundary:
            return View()->WordBoundsAt(offset);
        case QAccessible::NoBoundary:
            return {0, count};
        // Lines never wrap, so a paragraph is a line; sentences aren't detected and are answered
        // by line too.
        case QAccessible::SentenceBoundary:
        case QAccessible::ParagraphBoundary:
        case QAccessible::LineBoundary:
            break;
        }
        return View()->LineBoundsAt(offset);
    }

    [[nodiscard]] QString Give(int from, int to, int* startOffset, int* endOffset) const
    {
        *startOffset = from;
        *endOffset = to;
        return View()->TextBetween(from, to);
    }
};

QAccessibleInterface* TextViewFactory(const QString& className, QObject* pObject)
{
    // Null tells Qt that this factory doesn't handle the class, so that it can try others.
    if (className != QLatin1String("TextView"))
        return nullptr;
    auto* pView = qobject_cast<TextView*>(pObject);
    return pView ? new TextViewAccessible(pView) : nullptr;
}

}  // namespace

namespace afx {

void InstallTextViewAccessible()
{
    // A static local is initialised once, so repeated calls install the factory a single time. The
    // comma supplies a value, as installFactory() returns none.
    static const bool bInstalled = (QAccessible::installFactory(TextViewFactory), true);
    (void)bInstalled;
}

}  // namespace afx
