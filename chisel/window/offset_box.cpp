#include "window/offset_box.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace chisel::window {

namespace {

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// a-f as A-F; every other character as it is.
QString WithCapitals(QString text) {
    for (QChar& ch : text)
        if (ch.unicode() >= u'a' && ch.unicode() <= u'f') ch = QChar(ch.unicode() - u'a' + u'A');
    return text;
}

}  // namespace

QValidator::State OffsetValidator::validate(QString& input, int&) const {
    if (input.size() > 4) return Invalid;
    for (QChar ch : input)
        if (!IsHexDigit(ch.unicode())) return Invalid;
    input = WithCapitals(input);
    return Acceptable;
}

OffsetBox::OffsetBox(QWidget* parent) : QLineEdit(QStringLiteral("0100"), parent) {
    // The validator refuses every edit whose result is no offset; the line edit then keeps the text
    // it had, and its undo history.
    setValidator(new OffsetValidator(this));
    setAcceptDrops(false);  // a file dropped here goes to the window
}

void OffsetBox::PasteOffset() {
    if (isReadOnly()) return;
    const QString pasted = WithCapitals(QGuiApplication::clipboard()->text().trimmed());
    if (!pasted.isEmpty()) insert(pasted);  // one undoable edit, checked by the validator
}

QMenu* OffsetBox::CreateContextMenu() {
    QMenu* menu = createStandardContextMenu();
    // The line edit names its actions only by their (translated) texts in older Qt versions.
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste") && !action->text().startsWith(pasteText))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, &OffsetBox::PasteOffset);
    }
    return menu;
}

void OffsetBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void OffsetBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        PasteOffset();
        event->accept();
        return;
    }
    // A typed a-f goes in as its capital, so the validator never has to change the text (which
    // would cost the box its undo history).
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && text.size() == 1 && text[0].unicode() >= u'a' && text[0].unicode() <= u'f') {
        QKeyEvent capital(event->type(), event->key(), event->modifiers(), WithCapitals(text),
                          event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QLineEdit::keyPressEvent(&capital);
        event->setAccepted(capital.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void OffsetBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (text().isEmpty()) setText(QStringLiteral("0000"));
}

}  // namespace chisel::window
