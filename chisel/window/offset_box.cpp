#include "window/offset_box.h"

#include <QKeyEvent>

namespace chisel::window {

QChar OffsetKeyResult(const QString& boxText, QChar typed) {
    if (boxText.size() >= 4) return {};
    const char16_t c = typed.unicode();
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) return typed;
    if (c >= u'a' && c <= u'f') return QChar(c - u'a' + u'A');
    return {};
}

QValidator::State OffsetValidator::validate(QString& input, int&) const {
    if (input.size() > 4) return Invalid;
    for (QChar& ch : input) {
        const char16_t c = ch.unicode();
        if (c >= u'a' && c <= u'f') {
            ch = QChar(c - u'a' + u'A');
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return Invalid;
        }
    }
    return Acceptable;
}

OffsetBox::OffsetBox(QWidget* parent) : QLineEdit(QStringLiteral("0100"), parent) {
    setValidator(new OffsetValidator(this));
    setAcceptDrops(false);  // a file dropped here goes to the window
}

void OffsetBox::keyPressEvent(QKeyEvent* event) {
    // A paste would bring in characters the keys could not.
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool character =
        event->key() == Qt::Key_Backspace || (!command && text.size() == 1 && text[0].isPrint());
    if (!character) {
        QLineEdit::keyPressEvent(event);  // Delete, arrows, Home, End, Tab, shortcuts
        return;
    }
    event->accept();
    if (event->key() == Qt::Key_Backspace) return;
    const QChar accepted = OffsetKeyResult(this->text(), text[0]);
    if (!accepted.isNull()) insert(QString(accepted));
}

void OffsetBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (text().isEmpty()) setText(QStringLiteral("0000"));
}

}  // namespace chisel::window
