// The player's buttons and sliders are worked with the pointer: its keys (Space, Enter, Esc and
// the arrows) are hotkeys, and a control holding the keyboard focus would take them a second
// time (a button clicks, a tab switches, a slider moves) and Tab would walk from one to the next.
#pragma once

class QWidget;

// Every button and slider inside `form` takes no keyboard focus, by click or by Tab.
void KeepControlsOffTheKeyboard(QWidget* form);
