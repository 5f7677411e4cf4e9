#pragma once
// A dialog as tall as what it holds: opened without an empty band between
// its last field and its buttons, grown when its fields grow (a payment's
// reference fields shown), up to a height beyond which its fields scroll. A
// size given by hand is kept (the fields scroll when it is too small).

class QDialog;
class QScrollArea;

namespace ui {

// zone: the scrolling area of d that holds its fields; plafond: the tallest
// d grows by itself.
void ajusterHauteurAuContenu(QDialog *d, QScrollArea *zone, int plafond);

} // namespace ui
