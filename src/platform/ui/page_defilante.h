#pragma once
// A page outside an organisation: the app bar on top, then a scrolling body
// whose content keeps a readable width in a wide window (centred, at most
// largeurMax pixels; 0 lets it take the whole width). Subclasses fill
// corps() (a vertical layout) and may add a widget between the bar and the
// body (a banner) with ajouterBandeau.

#include "platform/ui/navigation.h"

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace ui {

class BarreApp;

class PageDefilante : public Page
{
    Q_OBJECT
public:
    explicit PageDefilante(const QString &titre, QWidget *parent = nullptr, int largeurMax = 960);

    BarreApp *barre() const { return m_barre; }
    // The body's layout (top-aligned; add a stretch at the end when needed).
    QVBoxLayout *corps() const { return m_corps; }
    QWidget *contenu() const { return m_contenu; }
    QScrollArea *defilement() const { return m_defilement; }
    // A band under the app bar that does not scroll.
    void ajouterBandeau(QWidget *bandeau);
    // Empties the body (its widgets are deleted).
    void viderCorps();
    // Shows at once what was just built into the body (a widget added to a
    // shown page otherwise appears only from the next turn of the event
    // loop, so that a rebuilt page would be blank to whoever reads it
    // meanwhile); widgets hidden on purpose stay hidden.
    void montrerCorps();
    // A running bar ("attente") centred in the body, while what the page
    // shows is being fetched.
    void ajouterAttente();
    // The body takes at least the window's height (a page that is one table:
    // the table gets the room below instead of its own small scroll box).
    void remplirHauteur();
    // The body keeps one width whether it scrolls or not: its scroll bar
    // shows only when the body is taller than the page, and its room is
    // kept empty otherwise. For a page whose body goes from a few lines to
    // a long list (tabs), which a bar coming and going would shift sideways.
    void reserverPlaceBarre();

    // A long list built a lot at a time, so that a page of a thousand rows
    // shows its first screen at once: construire(i) builds the i-th item
    // (0 <= i < total); the first lot now, the next ones as the body scrolls
    // within two screens of its end (moving the focus down with Tab scrolls
    // it too). A new list replaces the one before; viderCorps ends it.
    void construireParLots(int total, int lot, std::function<void(int)> construire);
    // Builds every item not built yet (printing, tests).
    void construireReste();
    int elementsConstruits() const { return m_lots.construits; }

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    // The room of the scroll bar on the body's right while it is hidden.
    void placerBarre();
    // The next lot when the view is near the end of what is built.
    void lotSuivantAuBesoin();
    void construireJusqua(int fin);

    BarreApp *m_barre;
    QVBoxLayout *m_colonne;
    QScrollArea *m_defilement;
    QWidget *m_contenu;
    QVBoxLayout *m_corps;
    int m_bandeaux = 0;
    bool m_reserverBarre = false;
    struct Lots
    {
        int total = 0;
        int lot = 0;
        int construits = 0;
        std::function<void(int)> construire;
    } m_lots;
};

} // namespace ui
