#include "keyboard_focus.h"

#include <QAbstractButton>
#include <QAbstractSlider>

void KeepControlsOffTheKeyboard(QWidget* form) {
    for (QWidget* control : form->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSlider*>(control))
            control->setFocusPolicy(Qt::NoFocus);
}
