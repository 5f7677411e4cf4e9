#pragma once
// Whether the person is at the window, as the memory kept for the pages
// needs it (memoire_vive::Repos): the window minimized or hidden, the
// person is away and the free memory goes back; shown again or restored,
// the person is back and what went back is faulted in again before a page
// is opened.

class QWidget;

namespace ui {

// Follows the top-level window fenetre for as long as it lives.
void suivrePresence(QWidget *fenetre);

} // namespace ui
