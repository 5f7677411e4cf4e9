/*
 * Shows the financial position of an organisation: savings ring, cash per currency, donors' money
 * and loans. Each load reaches afficher, which computes all the figures once into m_chiffres;
 * dessiner then empties the page and builds it again from them. The free functions each turn those
 * figures into one block, and two of them return null when there is nothing to show. Choosing
 * another currency changes only m_choisie and redraws, without loading or computing the figures
 * again.
 */
#include "organisations/ui/situation_page.h"

#include "base/theme.h"
#include "closing/rapports.h"
#include "engine/credits.h"
#include "platform/ui/texte.h"
#include "organisations/ui/hub_donnees.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

PageOrg::Options optionsSituationPage()
{
    PageOrg::Options o;
    o.devises = true;
    o.suivreSynchro = false; // the figures stay as loaded while the page is open
    return o;
}

// The ring of the active members' savings: one arc per member in proportion
// to the total, from the top, clockwise, in three alternating greens.
class Anneau : public QWidget
{
public:
    // Takes the savings by value and keeps them, so the ring can repaint itself without the
    // figures it came from.
    Anneau(QList<double> valeurs, QWidget *parent) : QWidget(parent), m_valeurs(std::move(valeurs))
    {
        // The 14 pixel inset in paintEvent leaves a circle 182 across; the 22 pixel pen straddles
        // it, so the ring runs from 160 to 204 within the 210 square. Changing one of these
        // numbers means checking the others, and that the labels still fit in the middle.
        setFixedSize(210, 210);
    }

protected:
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
    // 90 is the top and a negative span goes clockwise. For savings of 100 and 300 the arcs take
    // 90 and 270 degrees: the first starts at 89.25 (1428 sixteenths) and spans -88.5 (-1416), the
    // second starts at -0.75 and spans -268.5.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(14, 14, -14, -14);
        QPen pen;
        pen.setWidthF(22);
        pen.setCapStyle(Qt::FlatCap);
        double total = 0;
        // Negative savings count as zero here and in the shares below, so the shares still add up
        // to the whole circle.
        for (double v : m_valeurs)
            total += qMax(0.0, v);
        // With no members there is nothing to divide, so a plain beige ring is drawn. This also
        // keeps the division by the number of members below away from zero.
        if (m_valeurs.isEmpty()) {
            pen.setColor(theme::beige());
            p.setPen(pen);
            p.drawEllipse(r);
            return;
        }
        const QColor verts[] = {QColor(0x1b, 0x5e, 0x20), QColor(0x2e, 0x7d, 0x32), QColor(0x66, 0xbb, 0x6a)};
        // Half of the gap is taken from each end of an arc. A single member has no neighbour, so
        // its arc closes the full 360 degrees.
        const double ecart = m_valeurs.size() > 1 ? 1.5 : 0; // degrees
        double debut = 90;
        for (int i = 0; i < m_valeurs.size(); ++i) {
            // When nobody has saved anything the total is zero, and the circle is split evenly:
            // four members get 90 degrees each.
            const double part = total > 0 ? qMax(0.0, m_valeurs[i]) / total : 1.0 / m_valeurs.size();
            const double angle = part * 360;
            pen.setColor(verts[i % 3]);
            p.setPen(pen);
            // An arc no wider than the gap would have a zero or reversed span, so it is not drawn:
            // one of 300 equal members has 1.2 degrees, less than 1.5. The start still moves on
            // below, which keeps the following arcs in their place.
            if (angle > ecart)
                p.drawArc(r, int((debut - ecart / 2) * 16), int(-(angle - ecart) * 16));
            debut -= angle;
        }
    }

private:
    QList<double> m_valeurs;
};

// The savings ring, with the total in its middle.
QWidget *blocEpargne(const situation::Chiffres &c, QWidget *parent)
{
    const QString &ref = c.reference;
    auto *bloc = new QWidget(parent);
    bloc->setObjectName(QStringLiteral("blocEpargne"));
    auto *pile = new QGridLayout(bloc);
    pile->setContentsMargins(0, 0, 0, 0);
    // The ring and the column of labels added at the end share grid cell 0, 0, which is what puts
    // the text in the middle of the ring.
    pile->addWidget(new Anneau(c.epargnesActifs, bloc), 0, 0, Qt::AlignCenter);
    auto *centre = new QVBoxLayout();
    centre->setSpacing(2);
    centre->setAlignment(Qt::AlignCenter);
    // The object name goes on the label itself. Wrapping is turned off so that a figure stays on
    // one line inside the ring.
    auto ajouter = [&](QLabel *l, const char *nom) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(false);
        l->setObjectName(QString::fromUtf8(nom));
        centre->addWidget(l);
    };
    ajouter(ui::texte(ui::Role::PetiteNote, QStringLiteral("Épargne totale"), bloc), "titreEpargne");
    ajouter(ui::texte(ui::Role::Chiffre, orgpage::fmt(c.epargneTotale), bloc), "epargneTotale");
    ajouter(ui::texte(ui::Role::PetiteNote,
                ref + QStringLiteral(" · ") + QString::number(c.epargnesActifs.size()) + QStringLiteral(" membres"),
                bloc, theme::em()),
        "membresEpargne");
    // parts is optional: without a value the line is left out, while a value of zero would still
    // be shown.
    if (c.parts)
        ajouter(
            ui::texte(ui::Role::PetiteNote, QString::number(*c.parts) + QStringLiteral(" parts"), bloc), "partsTotal");
    pile->addLayout(centre, 0, 0, Qt::AlignCenter);
    bloc->setFixedWidth(230);
    return bloc;
}

// What is left of the donors' money, when the group received any.
ui::Carte *carteBailleurs(const situation::Chiffres &c, QWidget *parent)
{
    // Looks for at least one currency with money received before building anything, so that no
    // empty card is made. The caller must accept null.
    bool bailleurs = false;
    for (const auto &[code, b] : c.bailleurs)
        bailleurs = bailleurs || b.recu > 0;
    if (!bailleurs)
        return nullptr;
    {
        auto *carte = new ui::Carte(parent);
        carte->setObjectName(QStringLiteral("carteBailleurs"));
        auto *l = new QVBoxLayout(carte);
        l->setContentsMargins(16, 14, 16, 14);
        l->addWidget(ui::texte(ui::Role::Titre, QStringLiteral("Argent des bailleurs de fonds"), carte));
        // Only currencies that received something get a line: 500 received in one and 0 in another
        // gives a single line.
        for (const auto &[code, b] : c.bailleurs)
            if (b.recu > 0)
                l->addWidget(ui::texte(ui::Role::Corps, situation::ligneBailleurs(code, b, c.decimales(code)), carte));
        return carte;
    }
}

// The loans running and late, with what they still owe.
ui::Carte *carteCredits(const situation::Chiffres &c, QWidget *parent)
{
    // The module alone decides whether the card exists; with no loan running it still appears,
    // showing 0.
    if (!c.modules.contains(QStringLiteral("credit")))
        return nullptr;
    {
        auto *carte = new ui::Carte(parent);
        carte->setObjectName(QStringLiteral("carteCredits"));
        auto *l = new QHBoxLayout(carte);
        l->setContentsMargins(16, 12, 16, 12);
        l->setSpacing(12);
        // Drives the badge, its icon, the second line and that line's colour together, so they
        // cannot disagree.
        const bool retard = c.enRetard > 0;
        auto *badge = new QLabel(carte);
        badge->setPixmap(ui::imageIcone(QStringLiteral("payments"), retard ? theme::blanc() : theme::texte(), 22));
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        // The radius is half of the 40 pixel side set above, which makes the badge a circle; the
        // two must change together.
        badge->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 20px;")
                                 .arg((retard ? theme::bord() : theme::dore()).name()));
        l->addWidget(badge);
        auto *textes = new QVBoxLayout();
        auto *titre =
            ui::texte(ui::Role::Accent, QString::number(c.enCours) + QStringLiteral(" crédit(s) en cours"), carte);
        titre->setObjectName(QStringLiteral("creditsEnCours"));
        auto *sous = ui::texte(ui::Role::PetiteNote,
            retard ? QString::number(c.enRetard) + QStringLiteral(" en retard") : QStringLiteral("Aucun retard"), carte,
            retard ? theme::bord() : theme::gris());
        sous->setObjectName(QStringLiteral("creditsRetard"));
        textes->addWidget(titre);
        textes->addWidget(sous);
        l->addLayout(textes, 1);
        // Lets the lambda below reach the figures without copying them, so that each currency is
        // written with its own number of decimals.
        const situation::Chiffres *pc = &c;
        auto *dus = ui::texte(ui::Role::Valeur,
            credits::montantsTexte(c.dus, [pc](const QString &code) { return pc->decimales(code); }), carte);
        dus->setObjectName(QStringLiteral("creditsDus"));
        dus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->addWidget(dus);
        return carte;
    }
}

} // namespace

// Only sets the page up; the figures are drawn once data reaches afficher.
SituationPage::SituationPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Situation financière"), optionsSituationPage(), parent)
{
    setObjectName(QStringLiteral("situationPage"));
}

// Runs on each load the page is given. The result replaces m_chiffres as a whole, so the cards
// drawn next all come from the same load and the same moment.
void SituationPage::afficher(const DonneesOrg &d)
{
    // Without a loaded currency table the calculation still runs, with no table, instead of
    // holding the page back.
    const std::optional<InfoDevises> table = devisesChargees() ? std::optional<InfoDevises>(devises()) : std::nullopt;
    m_chiffres = situation::calculer(d, table, rapports::soldesParDevise(d.mouvements()),
        hub_donnees::argentBailleurs(d.mouvements()), QDateTime::currentDateTime());
    // A currency is proposed only while none is chosen, so a later load keeps the user's choice.
    if (m_choisie.isEmpty())
        m_choisie = situation::deviseProposee(m_chiffres);
    dessiner();
}

// The money in hand per currency, its total and what it is worth in another currency.
ui::Carte *SituationPage::carteCaisse()
{
    const situation::Chiffres &c = m_chiffres;
    const QString &ref = c.reference;
    auto *caisse = new ui::Carte(contenu());
    caisse->setObjectName(QStringLiteral("carteCaisse"));
    auto *lc = new QVBoxLayout(caisse);
    lc->setContentsMargins(16, 14, 16, 14);
    lc->setSpacing(6);
    lc->addWidget(ui::texte(ui::Role::Titre, QStringLiteral("Argent total en caisse"), caisse));
    // Adds one row to the card: the label on the left takes the spare width, the amount sits on
    // the right. Only the amount carries the object name and the colour.
    auto ligne = [&](const QString &gauche, const QString &droite, bool petit, const QColor &couleur,
                     const QString &nom) {
        auto *r = new QHBoxLayout();
        auto *g = ui::texte(petit ? ui::Role::PetiteNote : ui::Role::Corps, gauche, caisse);
        auto *dr = ui::texte(petit ? ui::Role::PetiteNote : ui::Role::Valeur, droite, caisse, couleur);
        dr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dr->setObjectName(nom);
        r->addWidget(g, 1);
        r->addWidget(dr);
        lc->addLayout(r);
    };
    for (const auto &[code, montant] : c.caisse) {
        const int dec = c.decimales(code);
        ligne(QStringLiteral("En ") + code, Montant::texteDe(montant, code, dec), false,
            montant < 0 ? theme::bord() : theme::texte(), QStringLiteral("caisse_") + code);
        // Finds the donors' entry of the same currency and shows what remains of it. It is a part
        // of the cash just above, not an addition: with 1000 in hand of which 200 remains from
        // donors, the rows read 1000 and 200, and the cash is still 1000.
        for (const auto &[codeB, b] : c.bailleurs)
            if (codeB == code && b.recu > 0)
                ligne(QStringLiteral("   dont argent des bailleurs"), Montant::texteDe(b.reste(), code, dec), true,
                    theme::gris(), QStringLiteral("bailleurs_") + code);
    }
    auto *trait = new QFrame(caisse);
    trait->setFrameShape(QFrame::HLine);
    lc->addWidget(trait);
    // total is optional, and a message takes its place when it has no value. The amounts per
    // currency above are shown in both cases, since they need no rate.
    if (!c.total) {
        auto *m = ui::texte(ui::Role::Corps,
            QStringLiteral("Taux de change manquant : définis-le dans « Devises et taux »."), caisse, theme::bord());
        m->setObjectName(QStringLiteral("tauxManquant"));
        lc->addWidget(m);
    } else {
        auto *t = ui::texte(ui::Role::Entete,
            QStringLiteral("Total général : ") + Montant::texteDe(*c.total, ref, c.decimales(ref)), caisse);
        t->setObjectName(QStringLiteral("totalGeneral"));
        lc->addWidget(t);
        // With a single currency there is nothing to convert to, so the row is left out.
        if (c.codes.size() >= 2) {
            auto *r = new QHBoxLayout();
            // May be empty even when the total is known; a dash is then shown and the choice stays
            // available.
            const std::optional<double> v = situation::converti(c, m_choisie);
            auto *conv = ui::texte(ui::Role::Corps,
                QStringLiteral("Ce qui équivaut à : ")
                    + (v ? Montant::nombreDe(*v, c.decimales(m_choisie)) : QStringLiteral("—")) + QLatin1Char(' '),
                caisse);
            conv->setObjectName(QStringLiteral("converti"));
            conv->setWordWrap(false);
            auto *choix = new QComboBox(caisse);
            choix->setObjectName(QStringLiteral("choixDevise"));
            choix->addItems(c.codes);
            choix->setCurrentText(m_choisie);
            // Connected after the current text is set: done before, filling the box would itself
            // ask for a redraw, which builds a new box, and so on. The redraw is queued because
            // dessiner clears the card that holds this very box, which is still emitting its
            // signal.
            connect(choix, &QComboBox::currentTextChanged, this, [this](const QString &code) {
                m_choisie = code;
                // Redrawn from the same load, after this signal returns.
                QMetaObject::invokeMethod(
                    this, [this]() { dessiner(); }, Qt::QueuedConnection);
            });
            r->addWidget(conv);
            r->addWidget(choix);
            r->addStretch(1);
            lc->addLayout(r);
        }
    }
    return caisse;
}

// Rebuilds the body from m_chiffres and m_choisie alone, so it can be called again at any time
// after a load. The body is emptied first, otherwise each change of currency would add a second
// set of cards.
void SituationPage::dessiner()
{
    viderCorps();
    // The savings ring beside the cash card on a wide window.
    // (Under it on a narrow one.)
    auto *rangee = new ui::Flux(nullptr, 16);
    rangee->alignerEnHaut();
    // The ring depends on the savings module, while the cash card is added in all cases.
    if (m_chiffres.modules.contains(QStringLiteral("epargne")))
        rangee->addWidget(blocEpargne(m_chiffres, contenu()));
    rangee->ajouterEtire(carteCaisse());
    corps()->addLayout(rangee);
    // Both cards are built before the loop starts, and a null one is skipped. Their order here is
    // their order on the page.
    for (ui::Carte *carte : {carteBailleurs(m_chiffres, contenu()), carteCredits(m_chiffres, contenu())})
        if (carte)
            corps()->addWidget(carte);
    corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Argent en caisse = toutes les entrées moins toutes les sorties enregistrées "
                       "(crédits accordés compris), argent des bailleurs compris."),
        contenu()));
}
