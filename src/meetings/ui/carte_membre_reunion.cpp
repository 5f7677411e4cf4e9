/*
 * Shows one member's part of a meeting: status, savings, solidarity, fines and alerts. The choices
 * live in the page's ReunionModele; a control writes its value there, or passes it to the page,
 * and the page is asked to refresh the member. actualiser then redraws the card from the model
 * alone. Widgets that many states do not need are created by montrerSi on first use and afterwards
 * hidden rather than destroyed, so their creation methods place them relative to widgets already
 * there.
 */
#include "meetings/ui/carte_membre_reunion.h"

#include "base/montant.h"
#include "base/theme.h"
#include "engine/credits.h"
#include "meetings/ui/choix_statut.h"
#include "meetings/ui/compteur_parts.h"
#include "meetings/ui/reunion_choix.h"
#include "meetings/ui/reunion_page.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using reunion_ui::elargir;
using reunion_ui::montantRef;
using reunion_ui::noteReunion;
using reunion_ui::repolir;
using reunion_ui::teinte;

// The id must belong to a member of the model, because the result of the lookup is dereferenced at
// once. The fixed controls and both flow layouts are created before the closing actualiser, which
// inserts the optional widgets around them.
CarteMembreReunion::CarteMembreReunion(ReunionPage *page, const QString &id, QWidget *parent)
    : ui::Carte(parent), m_page(page), m_id(id)
{
    setObjectName(QStringLiteral("carteMembre_") + id);
    ReunionModele &m = *page->modele();
    const Json &mb = *m.membre(id);
    m_l = new QVBoxLayout(this);
    m_l->setContentsMargins(14, 12, 14, 12);
    m_l->setSpacing(6);
    // The column must not give the card less than its controls need: a
    // wrapped note made it trust a height that clipped the status row.
    m_l->setSizeConstraint(QLayout::SetMinimumSize);

    m_tete = new QHBoxLayout();
    auto *nom =
        new QLabel(json::valeurTexte(mb, "numero") + QStringLiteral(". ") + json::texte(mb, "nom_complet"), this);
    nom->setObjectName(QStringLiteral("nomMembre"));
    nom->setFont(ui::police(1.05, QFont::DemiBold));
    m_tete->addWidget(nom, 1);
    m_l->addLayout(m_tete);

    m_statut = new ChoixStatut(this);
    m_statut->choisi = [this](const QString &code) { m_page->changerStatut(m_id, code); };
    m_l->addWidget(m_statut);

    m_compteur = new CompteurParts(this);
    // Works on the model's own entry, which starts at 0 when the member has none. The count cannot
    // go below zero: with 1 part and a step of -3, max(0, -2) leaves 0.
    m_compteur->changer = [this](int d) {
        qint64 &n = m_page->modele()->parts[m_id];
        n = std::max<qint64>(0, n + d);
        m_page->actualiserMembre(m_id);
    };
    m_l->addWidget(m_compteur);

    m_puces = new ui::Flux(nullptr, 6);
    m_solidarite = new ui::Puce(QString(), ui::Puce::Filtre, this);
    m_solidarite->setObjectName(QStringLiteral("solidarite"));
    // clicked comes from a user's action and not from setChecked, so the refresh that sets the
    // chip's state does not come back here.
    connect(m_solidarite, &QPushButton::clicked, this, [this](bool oui) {
        m_page->modele()->solidarite[m_id] = oui;
        m_page->actualiserMembre(m_id);
    });
    m_puces->addWidget(m_solidarite);
    m_ajouterSanction = new ui::BoutonTexte(QStringLiteral("Sanction"), this, QStringLiteral("add"));
    m_ajouterSanction->setObjectName(QStringLiteral("ajouterSanction"));
    connect(m_ajouterSanction, &QPushButton::clicked, this, [this]() { m_page->choisirSanction(m_id); });
    m_puces->addWidget(m_ajouterSanction);
    m_l->addLayout(m_puces);

    // Second row of chips, empty at first: it receives "pay later" and "settle the fines" once
    // they are needed.
    m_choix = new ui::Flux(nullptr, 6);
    m_l->addLayout(m_choix);
    actualiser();
}

// Brings the whole card in line with the model and can be called repeatedly. The order matters in
// places: the amount row is handled before the conversion placed under it, and "pay later" before
// the chip that settles fines.
void CarteMembreReunion::actualiser()
{
    const ReunionModele &m = *m_page->modele();
    const bool present = m.estPresent(m_id);
    const bool epargne = m.aModule(QStringLiteral("epargne"));
    const bool parts = m.modeParts();
    repolir(this, "alerte", !present);

    const QList<AlerteReunion> alertes = m.alertesDe(m_id);
    bool grave = false, attention = false;
    QStringList raisons;
    for (const AlerteReunion &a : alertes) {
        // Level 0 is grave and level 1 calls for attention; higher levels leave no trace on the
        // card. With levels 1 and 2, the glyph takes the attention colour and its tooltip holds
        // one message; a single 0 is enough to make it grave.
        grave |= a.niveau == 0;
        attention |= a.niveau == 1;
        if (a.niveau <= 1)
            raisons << a.message;
    }
    // The glyph alone says nothing: its tooltip gives the alerts it stands for.
    if (QLabel *p = montrerSi(m_pastille, grave || attention, &CarteMembreReunion::creerPastille)) {
        p->setPixmap(pastille(grave));
        p->setToolTip(raisons.join(u'\n'));
        p->setAccessibleName(raisons.join(QStringLiteral(" ; ")));
    }

    const Json dues = m.amendesDe(m_id);
    const auto dec = [&m](const QString &c) { return m.decDe(c); };
    if (QLabel *a = montrerSi(m_amendes, !dues.empty(), &CarteMembreReunion::creerAmendes))
        a->setText(QStringLiteral("Amendes à payer : ") + credits::montantsTexte(dues, dec));

    m_statut->montrer(m.statuts.value(m_id));
    // Savings can be deposited for an absent member, so absence adds this hint and leaves the
    // savings controls in place.
    montrerSi(m_astuceAbsent, epargne && !present, &CarteMembreReunion::creerAstuce);

    // The parts counter and the free amount row exclude each other: both need the savings module,
    // and modeParts decides between them.
    m_compteur->setVisible(epargne && parts);
    if (epargne && parts) {
        const ConfigParts cp = m.cp();
        const qint64 n = m.parts.value(m_id);
        // The amount is the count times the value of one part: 3 parts at 5 give 15. The last
        // argument reports a count under the minimum, for a present member only: with a minimum of
        // 2, 1 part is reported if present and not if absent.
        m_compteur->montrer(
            n, m.maxParts(m_id), QStringLiteral("= ") + montantRef(m, double(n) * cp.valeur), n < cp.min && present);
    }
    montrerSi(m_rangeeMontant, epargne && !parts, &CarteMembreReunion::creerRangeeMontant);
    const QString dev = m.devisesEpargne.value(m_id);
    // A conversion is shown only for a free amount above zero in a currency other than the main
    // one. If the model finds no rate, the line stays visible and asks for it instead of showing
    // an amount.
    const bool conversion = epargne && !parts && dev != m.reference && m.montantLibre(m_id) > 0;
    if (QLabel *v = montrerSi(m_conversion, conversion, &CarteMembreReunion::creerConversion)) {
        const std::optional<double> c = m.converti(m_id);
        v->setText(c ? QStringLiteral("= ") + montantRef(m, *c)
                     : QStringLiteral("Taux manquant : définis-le avec l'icône en haut à droite."));
        teinte(v, c ? theme::em() : theme::bord());
    }

    // Having the module is not enough: a configured amount of zero hides the chip too.
    const bool solid = m.aModule(QStringLiteral("solidarite")) && m.cfgMontant() > 0;
    m_solidarite->setVisible(solid);
    if (solid) {
        const QString texte =
            QStringLiteral("Solidarité ") + regles::fmtTaux(m.cfgMontant()) + QLatin1Char(' ') + m.cfgDevise();
        // The label is set and the chip widened again only when the text differs, so a refresh
        // after another change leaves its size alone.
        if (m_solidarite->text() != texte) {
            m_solidarite->setText(texte);
            elargir(m_solidarite, true);
        }
        m_solidarite->setChecked(m.solidarite.value(m_id));
    }
    actualiserSanctions(m, present);
    m_ajouterSanction->setVisible(m.aModule(QStringLiteral("sanctions")));
    // Chosen fines lead to one of two widgets: a present member gets the "pay later" chip, an
    // absent one the note saying the fine will be recorded as due.
    const bool aDesSanctions = !m.sanctionsChoisies.value(m_id).isEmpty();
    if (QPushButton *b = montrerSi(m_plusTard, aDesSanctions && present, &CarteMembreReunion::creerPlusTard))
        b->setChecked(m.payerPlusTard.value(m_id));
    // This chip concerns the fines already owed, not those chosen in this meeting, and needs the
    // member to be present. It is created without text, so the first pass here always gives it its
    // label and width.
    if (QPushButton *b = montrerSi(m_regler, !dues.empty() && present, &CarteMembreReunion::creerRegler)) {
        const QString texte =
            QStringLiteral("Régler les amendes (") + credits::montantsTexte(dues, dec) + QLatin1Char(')');
        if (b->text() != texte) {
            b->setText(texte);
            elargir(b, true);
        }
        b->setChecked(m.reglerAmendes.value(m_id));
    }
    montrerSi(m_noteAbsent, aDesSanctions && !present, &CarteMembreReunion::creerNoteAbsent);
}

// Refreshes the currency list, re-reads the savings and then redraws the card. The amount row may
// not have been created yet, hence the tests on m_devise.
void CarteMembreReunion::actualiserDevises()
{
    const ReunionModele &m = *m_page->modele();
    const QStringList choix = m.choixDevises();
    QStringList actuels;
    for (int i = 0; m_devise && i < m_devise->count(); ++i)
        actuels << m_devise->itemText(i);
    if (m_devise && actuels != choix) {
        // Without the blocker, clear and addItems would emit currentTextChanged; the automatic
        // selection of the first item would then overwrite the member's currency in the model
        // before it is restored below.
        const QSignalBlocker bloque(m_devise);
        m_devise->clear();
        m_devise->addItems(choix);
        m_devise->setCurrentText(m.devisesEpargne.value(m_id));
    }
    // The currency's decimals may differ from those read before the table
    // came: a savings typed and left is judged again.
    if (ui::ChampLu *lu = ui::ChampLu::de(m_epargne);
        lu && !m_epargne->hasFocus() && !m_epargne->text().trimmed().isEmpty())
        lu->lire();
    actualiser();
}

// Lists the controls in the order they stand on the card. The optional ones appear once created,
// even if hidden since; the fixed ones are listed whether visible or not.
QList<QWidget *> CarteMembreReunion::focusables() const
{
    QList<QWidget *> l = {m_statut, m_compteur};
    if (m_rangeeMontant)
        l << m_epargne << m_devise;
    l << m_solidarite;
    for (QPushButton *b : m_chips)
        l << b;
    l << m_ajouterSanction;
    if (m_plusTard)
        l << m_plusTard;
    if (m_regler)
        l << m_regler;
    return l;
}

// Shows or hides an optional widget, creating it the first time it is wanted. The pointer is taken
// by reference, so the new widget is stored in the card's own field and later calls reuse it. It
// returns null when hidden, so callers fill in the widget only when it shows.
template<class T> T *CarteMembreReunion::montrerSi(T *&w, bool oui, T *(CarteMembreReunion::*creer)())
{
    if (!oui) {
        if (w)
            w->setVisible(false);
        return nullptr;
    }
    if (!w)
        w = (this->*creer)();
    w->setVisible(true);
    return w;
}

QPixmap CarteMembreReunion::pastille(bool grave)
{
    // One image per colour, shared by the cards. The colour is the key, so a theme that changes it
    // gets a new image instead of the old one.
    static QHash<QRgb, QPixmap> images;
    const QColor c = grave ? theme::bord() : theme::couleurAttention();
    auto it = images.constFind(c.rgba());
    if (it == images.constEnd())
        it = images.insert(c.rgba(), ui::icone(QStringLiteral("warning"), c, 18).pixmap(18, 18));
    return *it;
}

QLabel *CarteMembreReunion::creerPastille()
{
    auto *p = new QLabel(this);
    p->setObjectName(QStringLiteral("pastille"));
    m_tete->addWidget(p);
    return p;
}

QLabel *CarteMembreReunion::creerAmendes()
{
    QLabel *a = noteReunion(QString(), this, theme::bord());
    a->setObjectName(QStringLiteral("amendesDues"));
    // Inserted at the status row's current index, which pushes that row down and puts the fines
    // above it.
    m_l->insertWidget(m_l->indexOf(m_statut), a);
    return a;
}

QLabel *CarteMembreReunion::creerAstuce()
{
    QLabel *a = noteReunion(QStringLiteral("Même absent, le membre peut déposer son épargne (par un proche)."), this);
    a->setObjectName(QStringLiteral("astuceAbsent"));
    m_l->insertWidget(m_l->indexOf(m_statut) + 1, a);
    return a;
}

// Creates the free savings row: the amount field with its reading, and the currency list. Both
// start from the model, so a rebuilt card shows what was typed before.
QWidget *CarteMembreReunion::creerRangeeMontant()
{
    const ReunionModele &m = *m_page->modele();
    auto *rangee = new QWidget(this);
    auto *rm = new QHBoxLayout(rangee);
    rm->setContentsMargins(0, 0, 0, 0);
    m_epargne = new QLineEdit(rangee);
    m_epargne->setObjectName(QStringLiteral("epargne"));
    m_epargne->setPlaceholderText(QStringLiteral("Épargne déposée"));
    m_epargne->setAccessibleName(m_epargne->placeholderText());
    m_epargne->setText(m.textesEpargne.value(m_id));
    // Stores the raw text, even when it is no amount; judging it is left to the reading installed
    // below.
    connect(m_epargne, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_page->modele()->textesEpargne[m_id] = t;
        m_page->actualiserMembre(m_id);
    });
    // Read in the member's currency each time it is left (or on Enter): a
    // text that is no amount stays as typed, framed, its sentence under it.
    auto *lu = ui::lireChamp(m_epargne, [this](const QString &t) {
        const ReunionModele &mod = *m_page->modele();
        // The currency is looked up at each reading and not captured, so a later change of
        // currency counts. A member without a recorded currency is read in the main one.
        const QString dev = mod.devisesEpargne.value(m_id, mod.reference);
        return reunion::lireMontant(t, dev, mod.decDe(dev)).refus;
    });
    connect(m_epargne, &QLineEdit::returnPressed, lu, &ui::ChampLu::lire);
    rm->addWidget(lu->avecRaison(), 1);
    // A card built again (a reload) shows a refused text framed at once.
    if (!m_epargne->text().trimmed().isEmpty())
        lu->lire();
    m_devise = new QComboBox(rangee);
    m_devise->setObjectName(QStringLiteral("deviseEpargne"));
    m_devise->setAccessibleName(QStringLiteral("Devise de l'épargne"));
    m_devise->addItems(m.choixDevises());
    m_devise->setCurrentText(m.devisesEpargne.value(m_id));
    // Connected after the list is filled and the currency selected, so this setup does not write
    // to the model. An empty text means that no currency is selected and must not replace the
    // stored one.
    connect(m_devise, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (t.isEmpty())
            return;
        m_page->modele()->devisesEpargne[m_id] = t;
        // "5.000" is an amount in a currency of three decimals, not in another.
        if (ui::ChampLu *lu = ui::ChampLu::de(m_epargne); lu && !m_epargne->text().trimmed().isEmpty())
            lu->lire();
        m_page->actualiserMembre(m_id);
    });
    rm->addWidget(m_devise, 0, Qt::AlignTop);
    m_l->insertWidget(m_l->indexOf(m_compteur) + 1, rangee);
    // Set by the methods that add controls to focusables: this row, the two chips of the second
    // row and the chips of the chosen fines. The optional labels take no part in it.
    m_structureChangee = true;
    return rangee;
}

QLabel *CarteMembreReunion::creerConversion()
{
    auto *c = new QLabel(this);
    c->setObjectName(QStringLiteral("conversion"));
    c->setWordWrap(true);
    // Goes right under the amount row, which actualiser has already created when a conversion is
    // shown; the counter is the fallback position.
    m_l->insertWidget(m_l->indexOf(m_rangeeMontant ? m_rangeeMontant : static_cast<QWidget *>(m_compteur)) + 1, c);
    return c;
}

ui::Puce *CarteMembreReunion::creerPlusTard()
{
    auto *b = new ui::Puce(QStringLiteral("Sanction à payer plus tard"), ui::Puce::Filtre, this);
    b->setObjectName(QStringLiteral("payerPlusTard"));
    elargir(b, true);
    connect(b, &QPushButton::clicked, this, [this](bool oui) {
        m_page->modele()->payerPlusTard[m_id] = oui;
        m_page->actualiserMembre(m_id);
    });
    // Always first in its row, even if the chip that settles fines was created earlier.
    m_choix->insererWidget(0, b);
    m_structureChangee = true;
    return b;
}

ui::Puce *CarteMembreReunion::creerRegler()
{
    auto *b = new ui::Puce(QString(), ui::Puce::Filtre, this);
    b->setObjectName(QStringLiteral("reglerAmendes"));
    connect(b, &QPushButton::clicked, this, [this](bool oui) {
        m_page->modele()->reglerAmendes[m_id] = oui;
        m_page->actualiserMembre(m_id);
    });
    // Placed after "pay later" if that chip exists, otherwise first. With the insertion at 0 in
    // creerPlusTard, the two keep the same order whichever is created first.
    m_choix->insererWidget(m_plusTard ? m_choix->indexOf(m_plusTard) + 1 : 0, b);
    m_structureChangee = true;
    return b;
}

QLabel *CarteMembreReunion::creerNoteAbsent()
{
    QLabel *n =
        noteReunion(QStringLiteral("Absent : la sanction sera notée comme amende à payer."), this, theme::bord());
    n->setObjectName(QStringLiteral("noteAbsent"));
    m_l->addWidget(n);
    return n;
}

// Rebuilds the chips of the chosen fines, but only when the fines or their due state changed.
// Codes the model does not know get no chip.
void CarteMembreReunion::actualiserSanctions(const ReunionModele &m, bool present)
{
    // A fine counts as due if the member is absent or pays later; this decides the colour of the
    // chips' icon.
    const bool due = !present || m.payerPlusTard.value(m_id);
    QStringList cles;
    QList<Sanction> montrees;
    for (const QString &code : m.sanctionsChoisies.value(m_id))
        if (const std::optional<Sanction> s = m.sanction(code)) {
            montrees << *s;
            cles << code;
        }
    // Sums up what is drawn: fines A and B give "A", a line break, then "B|d" when due or "B|p"
    // otherwise. An equal signature leaves the chips alone, so typing a savings does not recreate
    // them.
    const QString signature = cles.join(QLatin1Char('\n')) + (due ? QStringLiteral("|d") : QStringLiteral("|p"));
    if (signature == m_signature)
        return;
    m_signature = signature;
    for (QPushButton *b : std::as_const(m_chips))
        delete b;
    m_chips.clear();
    for (const Sanction &s : montrees) {
        auto *b = new ui::PuceRetirable(
            s.nom + QLatin1Char(' ') + reunion::montantSanction(s.montant) + QLatin1Char(' ') + s.devise, this);
        b->setObjectName(QStringLiteral("sanction_") + s.code);
        b->setToolTip(QStringLiteral("Retirer"));
        b->setIcon(ui::icone(QStringLiteral("gavel"), due ? theme::bord() : theme::em(), 18));
        // Copied for the handler, which runs long after s and the local list it refers to are
        // gone.
        const QString code = s.code;
        connect(b, &QPushButton::clicked, this, [this, code]() {
            m_page->modele()->retirerSanction(m_id, code);
            m_page->actualiserMembre(m_id);
        });
        // The chosen fines go between the solidarity chip and the button that adds one.
        m_puces->insererWidget(m_puces->indexOf(m_ajouterSanction), b);
        b->show(); // drawn with this change, not at the next turn of the loop
        m_chips << b;
    }
    m_structureChangee = true;
}
