/*
 * Builds the page of one recorded meeting from the organisation's data and hands out its receipts
 * and report. Each display gathers what it reads into one Vue, and free functions turn that into
 * cards, returning null when an optional card has nothing to say. The rows of the member list keep
 * only a member id, so a click reads the data again instead of relying on the Vue, which is gone
 * by then. After a receipt was shared the page reloads itself, because it does not follow the sync
 * runs.
 */
#include "meetings/ui/reunion_detail.h"

#include "base/theme.h"
#include "cash/caisse.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "meetings/reunions.h"
#include "meetings/ui/reunion_choix.h"
#include "platform/ui/texte.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

// What the cards of one meeting read, gathered once.
struct ReunionDetail::Vue
{
    VueDonnees bundle;
    Json reunion;
    QString reunionId;
    // Called with a currency code, it gives the number of decimals to print for that currency.
    reunions::Decimales dec;
    // Keyed by the member's id; a member without an entry reads as an empty status.
    QHash<QString, QString> presences;
    Json duJour;
    Json membres;
};

namespace {

PageOrg::Options options()
{
    PageOrg::Options o;
    o.devises = true;
    // Reloaded only after a receipt was handed out.
    o.suivreSynchro = false;
    return o;
}

// A label and an amount on one line (the summary and the cash control).
QWidget *ligne(const QString &libelle, double valeur, const QString &devise, int dec, bool fort, bool perte, bool rouge,
    QWidget *parent)
{
    // The amount is printed from its absolute value, so a sign appears only through perte: 5000
    // with perte set reads as minus 5000, while rouge changes the colour and adds no sign. The
    // value goes through sansResidu first, so the minus depends on the cleaned figure and not on
    // the raw double.
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    auto *g = ui::texte(fort ? ui::Role::Fort : ui::Role::Corps, libelle, w);
    QString montant = Montant::texteDe(std::abs(valeur), devise, dec);
    if (perte && credits::sansResidu(valeur) > 0)
        montant = QStringLiteral("− ") + montant;
    auto *d = ui::texte(
        fort ? ui::Role::Fort : ui::Role::Accent, montant, w, perte || rouge ? theme::bord() : theme::texte());
    d->setObjectName(QStringLiteral("montant"));
    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An amount stays on one line; the label beside it takes the remaining width through its
    // stretch of 1.
    d->setWordWrap(false);
    l->addWidget(g, 1);
    l->addWidget(d);
    // A screen reader gets the label and the amount as one sentence, with the minus sign when
    // there is one.
    w->setAccessibleName(libelle + QStringLiteral(" : ") + montant);
    return w;
}

ui::Carte *carteNommee(QWidget *parent, const QString &nom)
{
    auto *c = new ui::Carte(parent);
    c->setObjectName(nom);
    // The layout has to be a QVBoxLayout: colonne casts it back without a check.
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(18, 14, 18, 14);
    l->setSpacing(6);
    return c;
}

QVBoxLayout *colonne(QWidget *c)
{
    // An unchecked cast, valid for the cards made by carteNommee; a widget with another layout, or
    // none, must not be passed here.
    return static_cast<QVBoxLayout *>(c->layout());
}

QWidget *bandeauValidee(QWidget *parent)
{
    auto *bandeau = new QFrame(parent);
    bandeau->setObjectName(QStringLiteral("bandeauValidee"));
    // The selector names this one frame, so the background and the rounded corners do not spread
    // to the labels inside it.
    bandeau->setStyleSheet(QStringLiteral("QFrame#bandeauValidee { background: %1; border-radius: 12px; }")
                               .arg(theme::couleurDoux().name()));
    auto *l = new QHBoxLayout(bandeau);
    l->setContentsMargins(14, 10, 14, 10);
    auto *coche = new QLabel(bandeau);
    coche->setPixmap(ui::imageIcone(QStringLiteral("check_circle"), theme::em(), 24));
    l->addWidget(coche, 0, Qt::AlignTop);
    l->addWidget(ui::texte(ui::Role::Accent,
                     QStringLiteral("Réunion enregistrée et verrouillée. Envoie maintenant à chaque membre son reçu "
                                    "avec le bouton à droite de son nom. Les reçus sont gardés dans l'archive."),
                     bandeau, theme::encreSurFond(theme::em(), theme::couleurDoux())),
        1);
    return bandeau;
}

// The summary with the money per currency.
ui::Carte *carteResume(const ReunionDetail::Vue &v, const DonneesOrg &d, const QString &reference, QWidget *parent)
{
    auto *resume = carteNommee(parent, QStringLiteral("carteResume"));
    colonne(resume)->addWidget(ui::texte(ui::Role::Entete, reunions::dateEtHeure(v.reunion), resume));
    auto *comptes = ui::texte(ui::Role::PetiteNote, reunions::comptesPresences(v.presences), resume);
    comptes->setObjectName(QStringLiteral("comptesPresences"));
    colonne(resume)->addWidget(comptes);
    // The shares are added up member by member for this meeting alone. With three members who
    // bought 2, 0 and 3 shares the line shows 5.
    if (reunions::partsUtilisees(v.bundle)) {
        qint64 total = 0;
        const ConfigParts cp = ConfigParts::de(d.cfg());
        for (const Json &m : v.membres)
            total += regles::partsALaReunion(d.mouvements(), v.reunionId, json::valeurTexte(m, "id"), cp);
        colonne(resume)->addWidget(
            ui::texte(ui::Role::Valeur, QString::number(total) + QStringLiteral(" part(s) achetée(s)"), resume));
    }
    colonne(resume)->addWidget(reunion_ui::separateur(resume));
    // There is one section per entry of the summary, and its lines are all printed in that
    // section's currency with that currency's decimals; amounts of different currencies are not
    // added together here.
    for (const reunions::SectionResume &s : reunions::resume(v.bundle, reference, v.reunionId)) {
        auto *t = ui::texte(ui::Role::Fort, s.titre, resume, theme::em());
        t->setObjectName(QStringLiteral("section_") + s.devise);
        colonne(resume)->addWidget(t);
        for (const reunions::LigneResume &l : s.lignes)
            colonne(resume)->addWidget(
                ligne(l.libelle, l.valeur, s.devise, v.dec(s.devise), l.fort, l.perte, l.rouge, resume));
    }
    // Fines that were noted and not paid are no money received, so they stand apart from the
    // sections above. The line appears only with the sanctions module on and at least one such row
    // in the meeting.
    if (d.aModule(QStringLiteral("sanctions"))) {
        const Json dues = reunions::duType(v.duJour, QStringLiteral("amende_due"));
        if (!dues.empty())
            colonne(resume)->addWidget(ui::texte(ui::Role::Corps,
                QStringLiteral("Amendes notées (à payer) : ") + credits::montantsTexte(reunions::_somme(dues), v.dec),
                resume, theme::bord()));
    }
    // The stretch takes the spare height, so the lines stay at the top when the card beside this
    // one is taller.
    colonne(resume)->addStretch(1);
    return resume;
}

// The cash control of each box counted at the meeting.
ui::Carte *carteCaisse(const ReunionDetail::Vue &v, QWidget *parent)
{
    auto *caisse = carteNommee(parent, QStringLiteral("carteCaisse"));
    colonne(caisse)->addWidget(ui::texte(ui::Role::Entete, QStringLiteral("Contrôle de caisse"), caisse));
    const QList<reunions::LigneCaisse> boites = reunions::controleCaisse(v.reunion);
    // A meeting without any counted box still gets its card, which then says that no control was
    // made.
    if (boites.isEmpty())
        colonne(caisse)->addWidget(
            ui::texte(ui::Role::Corps, QStringLiteral("Non effectué pour cette réunion."), caisse, theme::bord()));
    for (const reunions::LigneCaisse &c : boites) {
        const int n = v.dec(c.devise);
        colonne(caisse)->addWidget(ui::texte(ui::Role::Valeur, c.libelle, caisse, theme::em()));
        colonne(caisse)->addWidget(
            ligne(QStringLiteral("Montant attendu"), c.attendu, c.devise, n, false, false, false, caisse));
        // Without a counted amount there is nothing to compare: the loop goes on to the next box
        // before the optional is read and before a difference is shown.
        if (!c.compte) {
            colonne(caisse)->addWidget(
                ui::texte(ui::Role::Corps, QStringLiteral("Montant compté : non saisi"), caisse, theme::bord()));
            continue;
        }
        colonne(caisse)->addWidget(
            ligne(QStringLiteral("Montant compté"), *c.compte, c.devise, n, false, false, false, caisse));
        // The word comes from genre and the figure from the absolute difference, so a shortage of
        // 500 reads as Manque followed by 500, without a sign. Any genre other than Juste and
        // Excedent is shown as a shortage.
        QLabel *ecart = nullptr;
        if (c.genre == reunions::LigneCaisse::Juste)
            ecart = ui::texte(ui::Role::Valeur, QStringLiteral("✓ Aucun écart"), caisse, theme::em());
        else
            ecart = ui::texte(ui::Role::Fort,
                (c.genre == reunions::LigneCaisse::Excedent ? QStringLiteral("Excédent") : QStringLiteral("Manque"))
                    + QStringLiteral(" : ") + Montant::texteDe(std::abs(c.ecart), c.devise, n) + c.justification,
                caisse, c.genre == reunions::LigneCaisse::Excedent ? theme::couleurAttention() : theme::bord());
        ecart->setObjectName(QStringLiteral("ecart_") + c.cle);
        colonne(caisse)->addWidget(ecart);
    }
    colonne(caisse)->addStretch(1);
    return caisse;
}

// What the next meeting was given, if anything.
ui::Carte *carteProchaine(const ReunionDetail::Vue &v, QWidget *parent)
{
    const Json bilan = json::carte(v.reunion, "bilan");
    const QString prochaine = json::valeurTexte(bilan, "prochaine_date");
    const QString taches = json::valeurTexte(bilan, "taches");
    // Either text alone is enough for the card; with both empty the caller gets null and adds
    // nothing. The date is appended to the title only when there is one, and the tasks get their
    // own line.
    if (prochaine.isEmpty() && taches.isEmpty())
        return nullptr;
    auto *c = carteNommee(parent, QStringLiteral("carteProchaine"));
    c->definirSurlignee(true);
    colonne(c)->addWidget(ui::texte(ui::Role::Fort,
        QStringLiteral("Prochaine réunion")
            + (prochaine.isEmpty() ? QString() : QStringLiteral(" : ") + credits::dateFr(prochaine)),
        c));
    if (!taches.isEmpty())
        colonne(c)->addWidget(ui::texte(ui::Role::Corps, taches, c));
    return c;
}

ui::Carte *carteDepenses(const ReunionDetail::Vue &v, QWidget *parent)
{
    const Json depenses = reunions::duType(v.duJour, QStringLiteral("depense"));
    // A meeting without expenses gets no card at all, which the caller expects as null.
    if (depenses.empty())
        return nullptr;
    auto *c = carteNommee(parent, QStringLiteral("carteDepenses"));
    colonne(c)->addWidget(ui::texte(ui::Role::Entete, QStringLiteral("Dépenses de la réunion"), c));
    for (const Json &e : depenses) {
        // The decimals follow the currency of each row, since one list can mix currencies. The row
        // is drawn as a loss, so a positive amount carries a minus sign.
        const QString devise = json::texte(e, "devise_code");
        colonne(c)->addWidget(
            ligne(caisse::libelleDepense(e), json::nombre(e, "montant"), devise, v.dec(devise), false, true, false, c));
    }
    return c;
}

} // namespace

// The title is passed empty because it depends on the meeting's number, which afficher sets once
// the data is read. The report bar goes into the page's own layout and not into the body, so
// redrawing the body leaves it in place.
ReunionDetail::ReunionDetail(Json org, QString reunionId, bool justeValidee, QWidget *parent)
    : PageOrg(std::move(org), QString(), options(), parent), m_reunionId(std::move(reunionId)),
      m_justeValidee(justeValidee)
{
    setObjectName(QStringLiteral("reunionDetail"));
    // The report, always at hand at the bottom of the window.
    const recu::BarreRapport barre = recu::barreRapport(this, QStringLiteral("barreDetail"),
        QStringLiteral("Rapport de la réunion (imprimer, PDF, Excel)"), [this]() { partagerRapport(); });
    m_rapport = barre.bouton;
    static_cast<QVBoxLayout *>(layout())->addWidget(barre.barre);
}

// Runs at each display and rebuilds the body from the data it is given. A meeting that can't be
// found ends early, with the refused operations, a short notice and no report bar, so everything
// after that test can count on a meeting that exists.
void ReunionDetail::afficher(const DonneesOrg &d)
{
    const VueDonnees bundle = d.vue();
    const Json reunion = reunions::reunionDe(bundle, m_reunionId);
    auto *barreBas = findChild<QFrame *>(QStringLiteral("barreDetail"));
    if (reunion.is_null()) {
        barre()->definirTitre(QString());
        // The report is made from the meeting, so its bar is hidden along with it.
        barreBas->hide();
        // A meeting the server refused is no meeting of the books: why is
        // said first.
        montrerRefusees("reunion_id", m_reunionId);
        auto *l = ui::texte(ui::Role::Note, QStringLiteral("Réunion introuvable."), contenu());
        l->setObjectName(QStringLiteral("etatPage"));
        l->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(32);
        corps()->addWidget(l);
        return;
    }
    barre()->definirTitre(QStringLiteral("Réunion n° ") + json::valeurTexte(reunion, "numero"));
    // An earlier display may have hidden the bar while the meeting was not found yet.
    barreBas->show();
    montrerRefusees("reunion_id", m_reunionId);
    // The Vue lives for this call only. The cards copy what they show into their labels, and the
    // click handlers must capture values and never a reference into it.
    const Vue v{bundle, reunion, m_reunionId, caisse::decimalesDe(&devises()),
        reunions::presencesDe(bundle, m_reunionId), reunions::mouvementsDe(bundle, m_reunionId),
        reunions::membresDe(bundle, m_reunionId)};

    // The confirmation right after the validation.
    if (m_justeValidee)
        corps()->addWidget(bandeauValidee(contenu()));
    // The summary and the cash control side by side (one under the other in
    // a narrow window).
    auto *haut = ui::Flux::colonnes(300, 16);
    haut->addWidget(carteResume(v, d, json::texte(org(), "devise_reference"), contenu()));
    haut->addWidget(carteCaisse(v, contenu()));
    corps()->addLayout(haut);
    // Both cards are optional and come back null when empty. The order of the list is the order on
    // the page: the next meeting, then the expenses.
    for (ui::Carte *c : {carteProchaine(v, contenu()), carteDepenses(v, contenu())})
        if (c)
            corps()->addWidget(c);
    listeMembres(v);
    corps()->addStretch(1);
}

// The members, each with the receipt of the meeting.
void ReunionDetail::listeMembres(const ReunionDetail::Vue &v)
{
    int envoyes = 0;
    // The test gives true or false, added as 1 or 0, so envoyes is the number of members whose
    // receipt was handed out.
    for (const Json &m : v.membres)
        envoyes += reunions::recuEnvoye(v.bundle, v.reunion, m);
    // The title turns grey when no receipt is left to hand out. This also holds for a meeting
    // without members, where 0 equals 0.
    const bool tousEnvoyes = envoyes == int(v.membres.size());
    auto *titre = ui::texte(ui::Role::Valeur, reunions::titreMembres(envoyes, int(v.membres.size())), contenu(),
        tousEnvoyes ? theme::gris() : theme::bord());
    titre->setObjectName(QStringLiteral("titreMembres"));
    corps()->addSpacing(8);
    corps()->addWidget(titre);
    auto *liste = carteNommee(contenu(), QStringLiteral("listeMembres"));
    colonne(liste)->setContentsMargins(6, 6, 6, 6);
    colonne(liste)->setSpacing(0);
    // Separators go between the rows and not above the first: four members give three lines.
    bool premier = true;
    for (const Json &m : v.membres) {
        const QString id = json::valeurTexte(m, "id");
        if (!premier)
            colonne(liste)->addWidget(reunion_ui::separateur(liste));
        premier = false;
        auto *rangee = new ui::Carte(liste);
        rangee->setObjectName(QStringLiteral("membre_") + id);
        rangee->definirCliquable(true);
        // Qt style sheets write the :: of a namespaced class as two dashes, so this selector means
        // ui::Carte. It removes the row's own frame, since the list around it already has one.
        rangee->setStyleSheet(QStringLiteral("ui--Carte { border: none; background: transparent; }"));
        auto *l = new QHBoxLayout(rangee);
        l->setContentsMargins(10, 8, 10, 8);
        l->setSpacing(12);
        l->addWidget(reunion_ui::badgeRond(json::valeurTexte(m, "numero"), theme::couleurDoux(), theme::em(), rangee));
        auto *textes = new QVBoxLayout();
        textes->setSpacing(2);
        textes->addWidget(ui::texte(ui::Role::Valeur, json::valeurTexte(m, "nom_complet"), rangee));
        auto *detail = ui::texte(ui::Role::PetiteNote,
            reunions::detailMembre(v.bundle, m_reunionId, id, v.presences.value(id), v.dec), rangee);
        detail->setObjectName(QStringLiteral("detail"));
        textes->addWidget(detail);
        l->addLayout(textes, 1);
        // The same test as the one counted for the title, so the icons and the count agree within
        // one display.
        const bool envoye = reunions::recuEnvoye(v.bundle, v.reunion, m);
        auto *bouton = new QToolButton(rangee);
        bouton->setObjectName(QStringLiteral("recu"));
        bouton->setProperty("envoye", envoye);
        bouton->setToolTip(QStringLiteral("Reçu du membre"));
        bouton->setAccessibleName(QStringLiteral("Reçu du membre ") + json::valeurTexte(m, "nom_complet"));
        bouton->setIcon(envoye ? ui::icone(ui::Icone::CourrielLu, theme::em(), 26)
                               : ui::icone(QStringLiteral("receipt"), theme::dore(), 26));
        bouton->setIconSize(QSize(26, 26));
        bouton->setAutoRaise(true);
        bouton->setCursor(Qt::PointingHandCursor);
        // The id is captured by value: the member's row belongs to the Vue and is gone when the
        // click comes.
        connect(bouton, &QToolButton::clicked, this, [this, id]() { partagerRecu(id); });
        l->addWidget(bouton);
        connect(rangee, &ui::Carte::touchee, this, [this, id]() { ouvrirFiche(id); });
        colonne(liste)->addWidget(rangee);
    }
    corps()->addWidget(liste);
}

// The meeting and the member are looked up again at the click, and if either is no longer in the
// data nothing is opened. The document is built from the membre pointer before the wait; after it
// the pointer must not be used, as the data may have been reloaded meanwhile.
QCoro::Task<> ReunionDetail::partagerRecu(QString membreId)
{
    const VueDonnees bundle = donnees().vue();
    const Json reunion = reunions::reunionDe(bundle, m_reunionId);
    const Json *membre = donnees().membre(membreId);
    if (reunion.is_null() || !membre)
        co_return;
    QPointer<ReunionDetail> garde(this);
    auto feuille = recu::partagerDoc(this, reunions::recuReunion(org(), bundle, &devises(), reunion, *membre));
    co_await std::move(feuille);
    // The page can be closed while the sheet is open. The reload does not depend on what the sheet
    // returned, so it also happens when nothing was sent.
    if (garde)
        recharger(); // the receipt's new sent state
}

// Nothing of the page is touched after the wait, so unlike partagerRecu this needs neither a guard
// nor a reload.
QCoro::Task<> ReunionDetail::partagerRapport()
{
    const Json reunion = reunions::reunionDe(donnees().vue(), m_reunionId);
    if (reunion.is_null())
        co_return;
    auto feuille = recu::partagerDoc(this, reunions::ficheReunion(org(), donnees().vue(), &devises(), reunion));
    co_await std::move(feuille);
}

void ReunionDetail::ouvrirFiche(const QString &membreId)
{
    // A page shown outside a navigator has nowhere to open the member's page, so the click does
    // nothing.
    if (!navigateur())
        return;
    // The member page reads the member's id from the organisation row.
    Json cible = org();
    // The id is added to a copy, so this page's own organisation row stays unchanged.
    cible["membre_id"] = u8(membreId);
    navigateur()->empiler(registre::creer(QStringLiteral("FicheMembre"), cible, QStringLiteral("Fiche du membre")));
}
