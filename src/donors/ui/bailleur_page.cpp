/*
 * Shows one donor of an organisation, with its convention, money, loan schedule, reports and
 * operations, and runs the actions that record money received or repaid. The row m_b is what they
 * share: afficher() derives the figures from it and from the loaded data, the edit form's answer
 * is merged into it, and the access card replaces it without a redraw. Money goes through
 * operation(), which opens the dialog, checks the entry, asks for confirmation where a repayment
 * needs it, queues the write and reloads. The actions are coroutines that can outlive the page, so
 * the ones that touch it after a wait test a QPointer first.
 */
#include "donors/ui/bailleur_page.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "cash/caisse.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "core/periode_locale.h"
#include "core/operations.h"
#include "donors/bailleurs.h"
#include "donors/portail_bailleur.h"
#include "donors/ui/acces_bailleur_carte.h"
#include "donors/ui/bailleurs_page.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "donors/ui/bailleur_form.h"
#include "pages/sortie.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "pages/registre.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"
#include "team/validations.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

PageOrg::Options optionsFiche()
{
    PageOrg::Options o;
    // The fund balances and the amounts are read with each currency's own number of decimals; the
    // code that needs them tests devisesChargees() first.
    o.devises = true;
    // The page is reloaded by its own actions and F5 only.
    o.suivreSynchro = false;
    return o;
}

// The constructor and modifier() both take the title from here, so a row without a name gets the
// same generic word when the page opens and after an edit.
QString titreFiche(const Json &b)
{
    const QString nom = json::valeurTexte(b, "nom");
    return nom.isEmpty() ? QStringLiteral("Bailleur") : nom;
}

// The colour is read from the theme when the line is made; a change of palette reaches it because
// the page is then drawn again.
QFrame *trait(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: %1;").arg(theme::gris().name()));
    return f;
}

// The proof and the movement (or, for a repayment at the two-person
// threshold, the request in its place) in one write; the request is
// announced once queued. True when the movement was queued, false when it
// became a request.
QCoro::Task<bool> enregistrerFonds(QPointer<QObject> contexte, Json org, Json mouvement,
    std::shared_ptr<InfoPaiement> paiement, bool rembourser, QString nom)
{
    // The parameters come by value because this coroutine goes on after its first wait, when
    // references to the caller's objects could dangle. contexte is a QPointer for the same reason.
    const QString orgId = json::valeurTexte(org, "id");
    const QString sujet = QStringLiteral("Le remboursement à ") + nom;
    std::optional<Json> demande;
    // Only money going out is held against the threshold. For a receipt demande stays empty and
    // the movement itself is queued.
    if (rembourser) {
        auto seuil = validations::demandeSiSeuil(org, mouvement, QStringLiteral("bailleur"), sujet);
        demande = co_await std::move(seuil);
    }
    // One or the other goes into the write, so the same money is not both waiting for approval and
    // recorded as a movement.
    const Json ops =
        paiement->avecPreuve(orgId, demande ? *demande : operations::mouvements(orgId, Json::array({mouvement})));
    auto empile = Local::empilerPlusieurs(ops);
    co_await std::move(empile);
    if (!demande)
        co_return true;
    // The request is already queued at this point: if the page has gone, only its announcement is
    // skipped, and the result is still false.
    if (contexte) {
        auto annonce = validations::annoncerDemande(
            contexte, sujet, json::nombre(mouvement, "montant", 0), json::valeurTexte(mouvement, "devise_code"));
        co_await std::move(annonce);
    }
    co_return false;
}

// enregistrerFonds() with the dialog open: none once queued (empile false
// when a validation request took its place), else the refusal, said in the
// dialog that keeps the amount. The money is dated today, with no day to
// choose.
QCoro::Task<std::optional<QString>> enregistrerOuRefus(Json mouvement, Json org, std::shared_ptr<InfoPaiement> paiement,
    bool rembourser, QString nom, QPointer<QObject> contexte, bool &empile)
{
    try {
        // The two Json arguments stand in the opposite order here: enregistrerFonds() takes the
        // organisation first, this function the movement. Both have the same type, so the compiler
        // would not report a swap.
        auto t = enregistrerFonds(contexte, std::move(org), std::move(mouvement), paiement, rembourser, nom);
        // empile refers to a local of operation(), whose frame stays alive while it waits for the
        // dialog. After an exception it keeps the value it had, and the returned refusal is what
        // counts.
        empile = co_await std::move(t);
    } catch (...) {
        // An exception leaves as a sentence for the dialog instead of climbing through the
        // coroutines that wait on this one, so the person can correct the entry or try again.
        co_return periode_locale::sansDate(horsligne::lisible(std::current_exception()));
    }
    co_return std::nullopt;
}

// Beyond what the fund or the box holds, only once the person confirms it
// (a late entry), the answer going with the note; declined, the sentence
// the dialog comes back with.
QCoro::Task<std::optional<QString>> confirmerRemboursement(
    QPointer<QWidget> contexte, std::optional<moyens::Sortie> sortie, QString &note)
{
    if (!sortie)
        co_return std::nullopt;
    // An outright refusal does not get this far, since verifierFonds() has already stopped it in
    // the dialog. What is left either needs a question or passes without one.
    const moyens::Decision decision = moyens::decider(*sortie);
    if (decision.issue != moyens::Issue::Demander)
        co_return std::nullopt;
    auto question = pages::confirmerSortie(contexte, decision.phrase);
    const bool oui = co_await std::move(question);
    if (!oui)
        co_return moyens::rappelDepasse(*sortie);
    // note is operation()'s own noteFinale, changed in place. The movement is built from it in the
    // next step, so this has to run before the recording.
    note = moyens::noteConfirmee(note, *sortie);
    co_return std::nullopt;
}

} // namespace

// The base class is initialised before m_b, so titreFiche() reads bailleur while it is still
// whole; only afterwards is the row moved into the member.
BailleurPage::BailleurPage(Json org, Json bailleur, QWidget *parent)
    : PageOrg(std::move(org), titreFiche(bailleur), optionsFiche(), parent), m_b(std::move(bailleur))
{
    setObjectName(QStringLiteral("BailleurPage"));
    // this->org() and not org: the parameter hides the accessor and has already been moved into
    // the base class, so reading it here could give an empty organisation.
    if (equipe::monRole(this->org()) == u"proprietaire") {
        QToolButton *b = barre()->ajouterAction(ui::icone(QStringLiteral("edit"), Qt::white),
            QStringLiteral("Modifier (Ctrl+E)"), [this]() { modifier(); });
        b->setObjectName(QStringLiteral("modifier"));
        auto *raccourci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
        connect(raccourci, &QShortcut::activated, this, [this]() { modifier(); });
    }
    // Without the cash right these shortcuts do not exist, just as the money buttons are not
    // drawn. operation() checks the right again when it runs.
    if (equipe::peut(this->org(), QStringLiteral("caisse"))) {
        auto *recu = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
        connect(recu, &QShortcut::activated, this, [this]() { operation(false); });
        auto *remb = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this);
        connect(remb, &QShortcut::activated, this, [this]() {
            // The nature is read when the keys are pressed, not when the shortcut is made, because
            // an edit can turn the donor into a lender, or back, while the page stays open.
            if (json::texte(m_b, "nature") == u"pret")
                operation(true);
        });
    }
}

// The registry hands over a single object, so the donor travels inside the organisation under
// "bailleur". It is taken out and the key erased, which leaves org() as the plain organisation.
// The page has no parent yet: the caller takes charge of it.
BailleurPage *BailleurPage::depuisRegistre(const Json &org)
{
    Json o = org;
    const Json b = json::carte(o, "bailleur");
    o.erase("bailleur");
    return new BailleurPage(std::move(o), b);
}

// Returns the card and gives its layout back through lignes, so that the caller adds its rows
// under the heading. The card is a child of contenu() until a layout places it elsewhere.
QWidget *BailleurPage::section(const QString &titre, const QString &icone, QVBoxLayout **lignes)
{
    auto *c = new ui::Carte(contenu());
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(16, 12, 16, 14);
    l->setSpacing(6);
    l->addWidget(ui::carteSection(titre, icone, c));
    *lignes = l;
    return c;
}

// One row of a section, with the label on the left and the value on the right, each given half the
// width. rouge colours the value alone; the label keeps the text colour.
QWidget *BailleurPage::ligne(const QString &libelle, const QString &valeur, bool fort, bool rouge)
{
    auto *w = new QWidget(contenu());
    w->setObjectName(QStringLiteral("ligne"));
    w->setAccessibleName(libelle);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // Plain labels laid out by their font alone: a label whose text can be
    // selected is laid out as a document, several times dearer, and a
    // donor's page holds a hundred such lines. Coloured through their own
    // palette: a style sheet of each label costs a restyle each.
    auto *g = ui::texteColore(libelle, 0.95, QFont::Normal, theme::texte(), w);
    // Names and notes typed by people end up in these rows. As plain text, a "<b>" in one of them
    // is shown as typed instead of being read as markup.
    g->setTextFormat(Qt::PlainText);
    l->addWidget(g, 1);
    auto *d =
        ui::texteColore(valeur, 0.95, fort ? QFont::Bold : QFont::Medium, rouge ? theme::bord() : theme::texte(), w);
    d->setTextFormat(Qt::PlainText);
    d->setObjectName(QStringLiteral("valeur"));
    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(d, 1);
    return w;
}

// Reads the donor's figures first, then hands them to the sections, so that the reminder, the
// money card, the schedule and the operations all rest on the same movements. Sections with
// nothing to show are left out rather than drawn empty.
void BailleurPage::afficher(const DonneesOrg &d)
{
    const Json &b = m_b;
    // Every figure below reads the donor's own movements, found once per
    // bundle: the page is drawn again on return, on F5 and on a change of
    // palette, and the search runs over all the organisation's movements.
    const std::string cle =
        json::valeurTexte(b, "id").toStdString() + '|' + json::valeurTexte(b, "fonds_id").toStdString();
    const auto sesMouvements = d.memo<std::vector<Valeur>>(
        "bailleur.mouvements", cle, [&]() { return bailleurs::mouvementsDuBailleur(b, d.mouvements()); });
    const Lignes mv(*sesMouvements);
    const Json rec = d.recus();
    const QString devise = json::valeurTexte(b, "devise_code");
    const bool caisse = equipe::peut(org(), QStringLiteral("caisse"));
    const bailleurs::FluxFonds flux = bailleurs::fluxFonds(b, mv);
    const QList<bailleurs::Echeance> echeances = bailleurs::etatPret(b, mv);
    const bailleurs::EtatRapport etat = bailleurs::etatRapport(b, rec);
    const Json envoyes = bailleurs::rapportsEnvoyes(b, rec);
    const auto operations =
        d.memo<Json>("bailleur.operations", cle, [&]() { return bailleurs::operationsFonds(b, mv); });
    QWidget *c = contenu();

    // Wide window: the convention beside the money.
    auto *haut = new ui::Colonnes(900, c);
    QWidget *convention = sectionConvention();

    auto *droite = new QWidget(c);
    auto *ld = new QVBoxLayout(droite);
    ld->setContentsMargins(0, 0, 0, 0);
    ld->setSpacing(12);
    // The reminder goes in before the money card, so it stands above the figures it says are
    // incomplete.
    if (const auto r = bailleurs::rappelNonRecu(b, mv, caisse))
        ld->addWidget(carteRappelNonRecu(*r, droite));
    ld->addWidget(sectionArgent(flux, mv, caisse));
    ld->addStretch(1);
    haut->ajouter(convention);
    // The owner's access card stands beside the convention, the money below
    // them; else the money stands beside the convention.
    if (QWidget *acces = carteAcces()) {
        haut->ajouter(acces);
        corps()->addWidget(haut);
        corps()->addWidget(droite);
    } else {
        haut->ajouter(droite);
        corps()->addWidget(haut);
    }

    auto *bas = new ui::Colonnes(900, c);
    // Without instalments, the reports are the only column of this row.
    if (!echeances.isEmpty())
        bas->ajouter(sectionEcheancier(echeances, devise));
    bas->ajouter(sectionRapports(etat, envoyes));
    corps()->addWidget(bas);

    if (!operations->empty())
        corps()->addWidget(sectionOperations(*operations));
    corps()->addStretch(1);
}

QWidget *BailleurPage::sectionConvention()
{
    QVBoxLayout *l = nullptr;
    QWidget *convention = section(QStringLiteral("Convention"), QStringLiteral("description"), &l);
    convention->setObjectName(QStringLiteral("sectionConvention"));
    for (const bailleurs::LigneFiche &x : bailleurs::lignesConvention(m_b))
        l->addWidget(ligne(x.libelle, x.valeur, x.fort, x.rouge));
    // The stretch takes up the spare height when the neighbouring column is taller, so the rows
    // stay together at the top.
    l->addStretch(1);
    return convention;
}

QWidget *BailleurPage::carteRappelNonRecu(const bailleurs::RappelNonRecu &r, QWidget *parent)
{
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(QStringLiteral("rappelNonRecu"));
    carte->definirCliquable(true);
    // In a Qt style sheet the :: of a namespace is written --. The object name keeps the
    // background to this card, without colouring the labels and icons inside it.
    carte->setStyleSheet(
        QStringLiteral("ui--Carte#rappelNonRecu { background-color: %1; }").arg(theme::couleurFondAttention().name()));
    auto *lr = new QHBoxLayout(carte);
    lr->setContentsMargins(16, 12, 16, 12);
    auto *ic = new QLabel(carte);
    ic->setPixmap(ui::imageIcone(QStringLiteral("account_balance_wallet"), theme::couleurAttention(), 24));
    lr->addWidget(ic, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    auto *t = ui::texte(ui::Role::Valeur, r.titre, carte);
    t->setObjectName(QStringLiteral("titreRappel"));
    textes->addWidget(t);
    textes->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Touche ici quand il est reçu : il entre dans la caisse et la situation financière."), carte));
    lr->addLayout(textes, 1);
    auto *chevron = new QLabel(carte);
    chevron->setPixmap(ui::imageIcone(QStringLiteral("chevron_right"), theme::gris(), 22));
    lr->addWidget(chevron);
    // r refers to a value local to afficher(), gone by the time the card is touched. The amount is
    // copied so the tap can propose it in the dialog.
    const double reste = r.reste;
    connect(carte, &ui::Carte::touchee, this, [this, reste]() { operation(false, reste); });
    return carte;
}

// flux holds one entry per currency, and each gets its own rows, its own warning and a line under
// it; amounts in different currencies are not added together. With no entry at all, a note takes
// their place.
QWidget *BailleurPage::sectionArgent(const bailleurs::FluxFonds &flux, const Lignes &mv, bool caisse)
{
    const Json &b = m_b;
    QVBoxLayout *l = nullptr;
    QWidget *argent = section(QStringLiteral("Argent du bailleur"), QStringLiteral("savings"), &l);
    argent->setObjectName(QStringLiteral("sectionArgent"));
    const QString fonds = json::valeurTexte(b, "fonds_id");
    if (flux.isEmpty()) {
        auto *n = ui::texte(ui::Role::PetiteNote, bailleurs::noteSansFlux(b), argent);
        n->setObjectName(QStringLiteral("noteFonds"));
        l->addWidget(n);
    }
    for (const auto &[code, f] : flux) {
        // The currency is named above its rows only when there are several to tell apart. An entry
        // without a code still gets a heading, so its amounts do not seem to belong to the
        // currency before it.
        if (flux.size() > 1)
            l->addWidget(ui::texte(ui::Role::Legende, code.isEmpty() ? QStringLiteral("Sans devise") : code, argent));
        for (const bailleurs::LigneFiche &x : bailleurs::lignesArgent(code, f))
            l->addWidget(ligne(x.libelle, x.valeur, x.fort, x.rouge));
        // Without a fund there is no balance to judge, and without the currencies the number of
        // decimals is not known, so the warning waits for both.
        if (!fonds.isEmpty() && devisesChargees()) {
            // The balance is that of this currency alone: with 500 left in one and 20 too much
            // spent in another, the warning stands under the second. A balance of exactly zero
            // gives none.
            if (caisse::soldeFondsPrecis(mv, fonds, code, devises().decimalesDe(code)) < 0) {
                auto *a = ui::texte(ui::Role::Legende,
                    QStringLiteral("Attention : plus d'argent utilisé que reçu sur ce fonds."), argent, theme::bord());
                a->setObjectName(QStringLiteral("attentionFonds"));
                l->addWidget(a);
            }
        }
        l->addWidget(trait(argent));
    }
    if (caisse)
        l->addLayout(boutonsArgent(argent));
    return argent;
}

// The layout is returned without a parent and belongs to the card once sectionArgent() adds it;
// the buttons are children of argent from the start.
QHBoxLayout *BailleurPage::boutonsArgent(QWidget *argent)
{
    auto *boutons = new QHBoxLayout;
    auto *recu = new ui::BoutonPlein(QStringLiteral("Fonds reçus"), argent);
    recu->setObjectName(QStringLiteral("fondsRecus"));
    recu->setIcon(ui::icone(QStringLiteral("add"), ui::encreSurOr(), 18));
    recu->setToolTip(QStringLiteral("Fonds reçus (Ctrl+R)"));
    connect(recu, &QPushButton::clicked, this, [this]() { operation(false); });
    boutons->addWidget(recu);
    // Only a loan is paid back, and the Ctrl+Shift+R shortcut holds to the same condition. Change
    // both together.
    if (json::texte(m_b, "nature") == u"pret") {
        auto *remb = new ui::BoutonTexte(QStringLiteral("Rembourser"), argent, QStringLiteral("outbox"));
        remb->setObjectName(QStringLiteral("rembourser"));
        remb->setToolTip(QStringLiteral("Rembourser (Ctrl+Maj+R)"));
        connect(remb, &QPushButton::clicked, this, [this]() { operation(true); });
        boutons->addWidget(remb);
    }
    boutons->addStretch(1);
    return boutons;
}

QWidget *BailleurPage::sectionEcheancier(const QList<bailleurs::Echeance> &echeances, const QString &devise)
{
    QVBoxLayout *l = nullptr;
    QWidget *s = section(QStringLiteral("Échéancier du prêt"), QStringLiteral("event_repeat"), &l);
    s->setObjectName(QStringLiteral("sectionEcheancier"));
    // The day is read once for the whole schedule, so that two instalments drawn around midnight
    // are not judged against different dates.
    const QDate auj = credits::aujourdhui();
    for (const bailleurs::Echeance &e : echeances) {
        const bailleurs::LigneFiche x = bailleurs::ligneEcheance(e, devise, auj);
        QWidget *w = ligne(x.libelle, x.valeur, x.fort, x.rouge);
        // ligne() gives each row the same object name. This one replaces it, so an instalment can
        // be found by its number: the third is "echeance_3".
        w->setObjectName(QStringLiteral("echeance_%1").arg(e.numero));
        l->addWidget(w);
    }
    l->addWidget(trait(s));
    for (const bailleurs::LigneFiche &x : bailleurs::totauxEcheances(echeances, devise))
        l->addWidget(ligne(x.libelle, x.valeur, x.fort, x.rouge));
    l->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Capital et intérêts selon la convention ; les remboursements enregistrés sont répartis "
                       "dans l'ordre des échéances."),
        s));
    l->addStretch(1);
    return s;
}

// The state of the reports and the list of those sent are worked out by afficher(); this card
// draws them, with the button that prepares a new one between the two.
QWidget *BailleurPage::sectionRapports(const bailleurs::EtatRapport &etat, const Json &envoyes)
{
    QVBoxLayout *l = nullptr;
    QWidget *s = section(QStringLiteral("Rapports au bailleur"), QStringLiteral("outgoing_mail"), &l);
    s->setObjectName(QStringLiteral("sectionRapports"));
    for (const bailleurs::LigneFiche &x : bailleurs::lignesRapports(m_b, etat))
        l->addWidget(ligne(x.libelle, x.valeur, x.fort, x.rouge));
    // The report itself comes with the dashboard page.
    if (registre::existe(QStringLiteral("TableauBordPage"))) {
        auto *rapport = new ui::BoutonPlein(QStringLiteral("Préparer et envoyer le rapport"), s);
        rapport->setObjectName(QStringLiteral("preparerRapport"));
        rapport->setIcon(ui::icone(QStringLiteral("picture_as_pdf"), ui::encreSurOr(), 18));
        connect(rapport, &QPushButton::clicked, this, [this]() { ouvrirRapport(); });
        auto *rangee = new QHBoxLayout;
        rangee->addWidget(rapport);
        rangee->addStretch(1);
        l->addLayout(rangee);
    }
    // The heading depends on the filtered list, not on envoyes, so it does not appear above
    // nothing.
    const Json affiches = bailleurs::rapportsAffiches(envoyes);
    if (!affiches.empty()) {
        l->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Historique des envois"), s));
        int i = 0;
        for (const Json &r : affiches)
            l->addWidget(carteEnvoi(r, i++, s));
    }
    l->addStretch(1);
    return s;
}

QWidget *BailleurPage::carteEnvoi(const Json &r, int i, QWidget *parent)
{
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(QStringLiteral("envoi_%1").arg(i));
    carte->definirCliquable(true);
    auto *lr = new QHBoxLayout(carte);
    lr->setContentsMargins(10, 6, 10, 6);
    auto *ic = new QLabel(carte);
    ic->setPixmap(ui::imageIcone(QStringLiteral("mark_email_read"), theme::em(), 18));
    lr->addWidget(ic);
    // A date that is missing or does not read leaves the line blank, but the card stays and still
    // opens the report. The moment is turned to local time before its day is taken: 23:30 UTC on 4
    // March is shown as 05/03 where the clock is two hours ahead.
    const std::optional<QDateTime> m = Horloge::lireMoment(json::valeurTexte(r, "envoye_le"));
    const QString canal = json::valeurTexte(r, "canal");
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(
        ui::texte(ui::Role::Accent, m ? m->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString(), carte));
    textes->addWidget(ui::texte(
        ui::Role::PetiteNote, QStringLiteral("Par ") + (canal.isEmpty() ? QStringLiteral("partage") : canal), carte));
    lr->addLayout(textes, 1);
    // The record is copied into the handler, because the list it comes from is local to afficher()
    // and the card is touched later.
    connect(carte, &ui::Carte::touchee, this, [this, r]() { voirRapport(r); });
    return carte;
}

// Called only when there are operations, so the card needs no text for an empty list.
QWidget *BailleurPage::sectionOperations(const Json &operations)
{
    QVBoxLayout *l = nullptr;
    QWidget *s = section(QStringLiteral("Opérations sur son fonds"), QStringLiteral("receipt_long"), &l);
    s->setObjectName(QStringLiteral("sectionOperations"));
    for (const Json &m : operations) {
        const bailleurs::LigneFiche x = bailleurs::ligneOperation(m);
        l->addWidget(ligne(x.libelle, x.valeur));
    }
    return s;
}

QCoro::Task<std::optional<QString>> BailleurPage::inviterSimplement(QPointer<BailleurPage> page)
{
    if (!page)
        co_return std::nullopt;
    // The organisation and the row are copied before the action starts, so the invitation does not
    // read a page that may be closed while it runs.
    const Json o = page->org(), b = page->m_b;
    QPointer<QWidget> contexte(page.data());
    std::function<QCoro::Task<std::optional<QString>>()> invitation = [contexte, o, b]() {
        return bailleurs::inviterBailleur(contexte, o, b);
    };
    auto t = page->agirPour<std::optional<QString>>(std::move(invitation));
    // Two levels of optional: the outer one comes from agirPour(), the inner one is what
    // inviterBailleur() answered. They are flattened, so the card receives an id or nothing,
    // whichever level was empty.
    const std::optional<std::optional<QString>> id = co_await std::move(t);
    co_return id ? *id : std::nullopt;
}

// Returns null when this person has no card to see for this donor, and afficher() then puts the
// money in its place. The callbacks given to the card hold a QPointer, since an action begun in it
// can end after the page has closed.
QWidget *BailleurPage::carteAcces()
{
    if (portail_bailleur::genreCarte(m_b, equipe::monRole(org()) == u"proprietaire")
        == portail_bailleur::GenreCarte::Aucune)
        return nullptr;
    QPointer<BailleurPage> garde(this);
    auto inviterSimple = [garde]() { return inviterSimplement(garde); };
    // The card is the only view of the columns it changes (its team row,
    // the rubrics): the page keeps the row without rebuilding, which would
    // take the card and its open dialog away.
    auto changer = [garde](const Json &b) {
        if (garde)
            garde->m_b = b;
    };
    // This lambda is not a coroutine itself: it reads garde at the call and returns a task, so
    // nothing in it depends on its capture after a wait. With the page gone, the task simply
    // answers false.
    auto agirCarte = [garde](std::function<QCoro::Task<>()> action) -> QCoro::Task<bool> {
        if (!garde)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return garde->agir(std::move(action));
    };
    auto *c = new AccesBailleurCarte(
        org(), m_b, std::move(inviterSimple), std::move(changer), std::move(agirCarte), contenu());
    m_acces = c;
    return c;
}

QCoro::Task<> BailleurPage::actualiser()
{
    return telechargerPuisRecharger();
}

// Opens the form on the current row and waits for it to close. The navigator is looked up before
// the form is made, so without one no form is left with nobody to own it.
QCoro::Task<> BailleurPage::modifier()
{
    QPointer<BailleurPage> garde(this);
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    auto t = nav->pousser(new BailleurFormPage(org(), m_b));
    const Json ligne = BailleurFormPage::ligneDe(co_await std::move(t));
    // The page is tested before the row, as it may have closed under the form. A form left without
    // saving gives something other than an object, and nothing changes.
    if (!garde || !ligne.is_object())
        co_return;
    // Merged key by key rather than assigned: a column that the form's row does not carry keeps
    // its value in m_b, while a key present with null does overwrite.
    for (auto it = ligne.begin(); it != ligne.end(); ++it)
        m_b[it.key()] = it.value();
    // afficher() draws the content only, so a changed name has to be put in the bar separately.
    barre()->definirTitre(titreFiche(m_b));
    recharger();
}

QCoro::Task<> BailleurPage::ouvrirRapport()
{
    QPointer<BailleurPage> garde(this);
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    Json o = org();
    // The donor is slipped in under the same key that depuisRegistre() reads. o is a copy, so the
    // page's own organisation does not gain it.
    o["bailleur"] = m_b;
    auto t = nav->pousser(registre::creer(QStringLiteral("TableauBordPage"), o, QStringLiteral("Tableau de bord")));
    co_await std::move(t);
    if (!garde)
        co_return;
    // A report may have been sent from the page just closed, so the data is downloaded again
    // instead of only redrawn, which brings the history and the next due report up to date.
    auto a = actualiser();
    co_await std::move(a);
}

// The record comes by value, because it is used in a coroutine started from a card that a redraw
// can destroy.
QCoro::Task<> BailleurPage::voirRapport(Json rapport)
{
    QPointer<BailleurPage> garde(this);
    auto *d =
        new ui::DialogueSaisie(this, QStringLiteral("Rapport envoyé"), QString(), QStringLiteral("Fermer"), QString());
    d->setObjectName(QStringLiteral("dialogueRapportEnvoye"));
    d->setMinimumWidth(480);
    auto *zone = new QScrollArea(d);
    zone->setWidgetResizable(true);
    auto *t = ui::texte(ui::Role::PetiteNote, json::valeurTexte(rapport, "contenu"), zone, theme::texte());
    t->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    t->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    zone->setWidget(t);
    zone->setMinimumHeight(240);
    d->corps()->addWidget(zone);
    if (d->boutonAnnuler())
        d->boutonAnnuler()->setVisible(false);
    co_await ui::attendre(d);
    // The dialog is a child of the page. If the page has gone, it took the dialog with it and d
    // points to nothing that can still be used.
    if (garde)
        d->deleteLater();
}

// Builds the dialog for both directions of money and returns the fields that operation() reads
// later; nothing is recorded here. paiement is shared with the selector, which writes the chosen
// means into it.
BailleurPage::ChampsFonds BailleurPage::dialogueFonds(bool rembourser, const QString &nom, const QStringList &choix,
    const QString &devise, std::optional<double> offre, const std::shared_ptr<InfoPaiement> &paiement)
{
    const Json caisses = bailleur_form::caissesActives(donnees().caisses());
    auto *d = new ui::DialogueSaisie(this,
        (rembourser ? QStringLiteral("Rembourser ") : QStringLiteral("Fonds reçus de ")) + nom, QString(),
        QStringLiteral("Enregistrer"));
    d->setObjectName(QStringLiteral("dialogueFondsBailleur"));
    d->setMinimumWidth(440);
    // The capture outlives the dialog's selector, which refers to it.
    connect(d, &QObject::destroyed, d, [paiement]() {});
    auto *rangee = new QHBoxLayout;
    auto *colMontant = new QVBoxLayout;
    // sans borne : un montant, lu avant d'enregistrer
    QLineEdit *montant = ui::ajouterChampEtiquete(colMontant, QStringLiteral("Montant"), d);
    montant->setObjectName(QStringLiteral("montant"));
    if (offre)
        montant->setText(bailleurs::texteSaisie(*offre));
    rangee->addLayout(colMontant, 3);
    auto *colDevise = new QVBoxLayout;
    auto *libDevise = new QLabel(QStringLiteral("Devise"), d);
    libDevise->setProperty("role", QStringLiteral("etiquette"));
    colDevise->setSpacing(4);
    colDevise->addWidget(libDevise);
    auto *choixDevise = new QComboBox(d);
    choixDevise->setObjectName(QStringLiteral("devise"));
    choixDevise->setAccessibleName(QStringLiteral("Devise"));
    choixDevise->addItems(choix);
    // indexOf() gives -1 when the proposed currency is not among the choices; the first one is
    // then selected instead of leaving the list blank.
    choixDevise->setCurrentIndex(int(std::max<qsizetype>(0, choix.indexOf(devise))));
    colDevise->addWidget(choixDevise);
    rangee->addLayout(colDevise, 2);
    d->corps()->addLayout(rangee);
    QLineEdit *note = ui::ajouterChampEtiquete(d->corps(), QStringLiteral("Précision (tranche, objet…)"), d);
    note->setObjectName(QStringLiteral("note"));
    ui::bornerChamp(note, "note");
    // With no active cash box there is nothing to choose from: the selector is left out and
    // paiement keeps the cash default set by operation().
    if (!caisses.empty())
        d->corps()->addWidget(new SelecteurPaiement(
            caisses, *paiement, rembourser, []() {}, d));
    d->corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        rembourser ? QStringLiteral("L'argent sort de la caisse et diminue le fonds de ce bailleur.")
                   : QStringLiteral("L'argent entre dans la caisse et dans le fonds de ce bailleur ; il "
                                    "pourra servir à des dépenses ou des crédits « financés par » ce bailleur."),
        d));
    const caisse::DecimalesDe decDe = caisse::decimalesDe(devisesChargees() ? &devises() : nullptr);
    // A wrong amount keeps the dialog open with what was typed.
    auto lecture = [montant, choixDevise, decDe]() {
        // The currency is read at each check, not once, since it can be changed after the amount
        // is typed and the number of decimals changes with it.
        const QString code = choixDevise->currentText();
        return bailleurs::refusMontant(montant->text(), code, decDe(code));
    };
    d->definirVerification(lecture);
    // The values go by position, and montant and note have the same type: swapping those two would
    // compile and read the amount from the note.
    return {d, montant, choixDevise, note, decDe, lecture};
}

// Describes what a repayment would take from the chosen box and from the donor's fund, for
// moyens::decider() to judge. It records nothing, and gives nothing when the sum cannot be turned
// into an amount of that currency.
std::optional<moyens::Sortie> BailleurPage::sortieRemboursement(
    const Json &b, const QString &devise, double somme, const InfoPaiement &paiement)
{
    const QString nom = json::valeurTexte(b, "nom");
    const int decimales = caisse::decimalesDe(devisesChargees() ? &devises() : nullptr)(devise);
    const Lignes mv = donnees().mouvements();
    const std::optional<Montant> m = Montant::depuisValeur(somme, devise, decimales);
    if (!m)
        return std::nullopt;
    // The fund's balance is taken in the currency and with the decimals of the repayment, so that
    // both sides of the comparison are in the same terms.
    const caisse::FondsSortie fonds{
        nom, caisse::soldeFondsPrecis(mv, json::valeurTexte(b, "fonds_id"), devise, decimales)};
    moyens::Sortie sortie =
        caisse::sortieMoyens(mv, donnees().caisses(), paiement.caisseId, devise, decimales, m->unites(), fonds);
    // sortieMoyens() is given the box and the fund but not the debt. What is still owed, and to
    // whom, is added here so that the decision can weigh it as well.
    sortie.resteDu = Montant::depuisValeur(bailleurs::resteDu(b, mv, devise), devise, decimales);
    sortie.creancier = nom;
    return sortie;
}

// Returns the first refusal, or nothing when the entry may be recorded. The amount is read first
// because the limits and the repayment check both need it; somme is set only at the very end, once
// all of them have passed.
std::optional<QString> BailleurPage::verifierFonds(const ChampsFonds &champs, const Json &o, const Json &b,
    const InfoPaiement &paiement, bool rembourser, std::optional<double> &somme, std::optional<moyens::Sortie> &sortie)
{
    // Both results are cleared at each check. If 100 passed and the person then typed something
    // unreadable, the old 100 would otherwise still be there to be recorded.
    somme.reset();
    sortie.reset();
    const QString code = champs.devise->currentText();
    // One reading: its refusal, or the amount recorded.
    const Montant::Champ lu = bailleurs::lireMontant(champs.montant->text(), code, champs.decimalesDe(code));
    if (!lu.ok())
        return lu.refus;
    const std::optional<double> s = lu.montant->valeur();
    if (std::optional<QString> e = paiement.erreur())
        return e;
    if (std::optional<QString> e = equipe::refusLimites(o, code, *s))
        return e;
    if (rembourser) {
        sortie = sortieRemboursement(b, code, *s, paiement);
        if (sortie) {
            const moyens::Decision decision = moyens::decider(*sortie);
            // Only a refusal stops the entry here. An outflow that needs confirming passes this
            // check and stays in sortie, for confirmerRemboursement() to ask about afterwards.
            if (decision.issue == moyens::Issue::Refuser)
                return decision.phrase;
        }
    }
    somme = s;
    return std::nullopt;
}

// Records money received, or repaid when rembourser is true; propose is the amount the reminder
// card suggests. Its locals are shared by reference with the steps below, which works because this
// frame stays suspended until the dialog is finished.
QCoro::Task<> BailleurPage::operation(bool rembourser, std::optional<double> propose)
{
    QPointer<BailleurPage> garde(this);
    const Json o = org();
    if (!equipe::verifierDroit(this, o, QStringLiteral("caisse")))
        co_return;
    // The row is copied once, so the checks and the movement speak of the same donor even if the
    // access card replaces m_b while the dialog is open.
    const Json b = m_b;
    // A movement has to be tied to the donor's fund. Without one the person is told so before
    // being asked for anything.
    if (json::estNul(b, "fonds_id")) {
        appli::msg(this, bailleurs::kSansFonds);
        co_return;
    }
    QString devise;
    std::optional<QStringList> codes;
    if (devisesChargees() && !devises().codes.isEmpty())
        codes = devises().codes;
    // devise is filled in by this call with the currency to select at first. codes stays empty
    // when no currency is loaded, and the choice then rests on the donor and the organisation.
    const QStringList choix = bailleurs::devisesOperation(codes, b, o, &devise);
    auto paiement = std::make_shared<InfoPaiement>(InfoPaiement::especes());
    // The proposed amount and the list of cash boxes come from the loaded data, so a shortcut
    // pressed early waits for it. The page can be closed during that wait.
    if (!estCharge()) {
        co_await qCoro(this, &PageOrg::chargementTermine);
        if (!garde)
            co_return;
    }
    const std::optional<double> offre = bailleurs::montantPropose(rembourser, b, donnees().mouvements(), propose);
    const QString nom = json::valeurTexte(b, "nom");
    const ChampsFonds champs = dialogueFonds(rembourser, nom, choix, devise, offre, paiement);
    // Every check runs with the dialog open, the queueing too: a refusal
    // is shown in it, once, with what was typed. Never more than is owed
    // to the donor.
    std::optional<double> somme;
    std::optional<moyens::Sortie> sortie;
    // Takes the place of the check set by dialogueFonds(), which looks at the amount alone; this
    // one also covers the payment, the limits and the repayment.
    champs.dialogue->definirVerification(
        [&]() { return verifierFonds(champs, o, b, *paiement, rembourser, somme, sortie); });
    QString noteFinale;
    pages::EtapesSaisie etapes;
    // Copies the currency and the note out of the fields, so the later steps work from these
    // values and not from the widgets. Without an amount that passed the check it answers false.
    etapes.retenir = [&]() {
        if (!somme)
            return false;
        devise = champs.devise->currentText();
        noteFinale = champs.note->text();
        return true;
    };
    // Left unset for money received, which takes nothing out of a box or a fund.
    if (rembourser)
        etapes.confirmer = [&]() { return confirmerRemboursement(this, sortie, noteFinale); };
    bool empile = false;
    // The movement is built only when this step runs, so it carries the note as the confirmation
    // left it. somme holds a value by then, since retenir answers false without one.
    etapes.enregistrer = [&]() {
        return enregistrerOuRefus(
            bailleurs::mouvementBailleur(b, devise, noteFinale, orgId(), *paiement, rembourser, *somme), o, paiement,
            rembourser, nom, QPointer<QObject>(this), empile);
    };
    auto formulaire = pages::attendreSaisie(this, champs.dialogue->tenue(), std::move(etapes));
    const bool valide = co_await std::move(formulaire);
    if (!garde || !valide)
        co_return;
    // When a validation request took the movement's place, enregistrerFonds() has already
    // announced it, and saying that the repayment is recorded would be untrue.
    if (empile)
        appli::msg(this,
            rembourser ? QStringLiteral("Remboursement enregistré.") : QStringLiteral("Fonds reçus enregistrés."));
    // Redraws in both cases, so the figures take in what has just been queued.
    recharger();
}
