/*
 * Turns the organisation's loaded data into a filtered list of journal cards and runs the
 * cancelling of a movement from them. afficher() rebuilds m_vue from the data, and dessiner()
 * filters it into m_lignes, which the cards are then built from in batches. A click on a card or
 * on one of its buttons passes an id, not a row, so demanderAnnulation() and decider() look the
 * row up again in the current m_vue and repeat the checks that the drawing made. Both end by
 * queueing new rows; the existing ones are not edited here. The coroutines hold a QPointer to the
 * page wherever they use it after an await, because it may be closed meanwhile.
 */
#include "cash/ui/journal_page.h"
#include "base/montant.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "core/periode_locale.h"
#include "core/operations.h"
#include "engine/credits.h"
#include "cash/reunion_periode.h"
#include "pages/messages.h"
#include "pages/protection_ui.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Cards built at once, then as the list scrolls near its end.
constexpr int kLotJournal = 40;

// How a row's card looks, from its type and state alone.
struct AspectOperation
{
    // Independent flags, not one state: a request that was itself cancelled has both annulee and
    // demande set.
    bool annulee = false, enAttente = false, demande = false, decision = false;
    QString glyphe;
    QColor couleur;
};

// The state wins over the type. A cancelled "annulation" row gets the "block" glyph, not "undo",
// because annulee is tested first. The pending state changes nothing but the colour of an ordinary
// row, which keeps its receipt.
AspectOperation aspectOperation(const QString &type, journal::Etat etat)
{
    AspectOperation a;
    a.annulee = etat == journal::Etat::annule;
    a.enAttente = etat == journal::Etat::enAttente;
    a.demande = type == u"annulation";
    a.decision = type == u"validation";
    a.glyphe = QStringLiteral("receipt");
    a.couleur = a.enAttente ? theme::dore() : theme::em();
    if (a.annulee) {
        a.glyphe = QStringLiteral("block");
        a.couleur = theme::bord();
    } else if (a.demande) {
        a.glyphe = QStringLiteral("undo");
        a.couleur = theme::dore();
    } else if (a.decision) {
        a.glyphe = QStringLiteral("verified");
        a.couleur = theme::em();
    }
    return a;
}

} // namespace

JournalPage::JournalPage(Json org, QWidget *parent)
    // Loaded when it opens and after each request, decision or refresh: a
    // sync run does not redraw it under the reader.
    : PageOrg(std::move(org), QStringLiteral("Journal des opérations"),
        Options{.devises = true, .suivreSynchro = false}, parent)
{}

bool JournalPage::autreValideur(const DonneesOrg &d) const
{
    // Takes the team from the data passed in. The answer decides whether a cancellation waits for
    // someone or takes effect at once, see demanderAnnulation().
    return journal::autreValideur(org(), d.equipe(), Local::utilisateurActuel());
}

void JournalPage::afficher(const DonneesOrg &d)
{
    // The full list of movements is preferred; when it is empty the view falls back on
    // mouvements(), so the page still has rows to show.
    m_vue = journal::vue(d.tousMouvements().empty() ? d.mouvements() : d.tousMouvements(), d.annulees());
    dessiner();
}

void JournalPage::choisirFiltre(const QString &filtre)
{
    // Choosing the current filter again changes nothing and spares a rebuild. A new one redraws
    // from m_vue without loading the data again.
    if (filtre == m_filtre)
        return;
    m_filtre = filtre;
    dessiner();
}

void JournalPage::dessiner()
{
    viderCorps();
    // Must be replaced before the batches start: the card builder below indexes m_lignes, and it
    // goes on doing so after this method has returned, as the list scrolls.
    m_lignes = journal::filtrer(m_vue, m_filtre, journal::cartesMax);

    auto *puces = new ui::Flux(nullptr, 8);
    // A button group is exclusive by default, so checking one chip unchecks the others.
    auto *groupe = new QButtonGroup(contenu());
    const auto puce = [&](const QString &code, const QString &texte) {
        auto *p = new ui::Puce(texte, ui::Puce::Choix, contenu());
        p->setObjectName(QStringLiteral("filtre_") + code);
        p->setChecked(m_filtre == code);
        groupe->addButton(p);
        connect(p, &QPushButton::clicked, this, [this, code]() { choisirFiltre(code); });
        puces->addWidget(p);
    };
    puce(QStringLiteral("tout"), QStringLiteral("Tout"));
    // The labels of these two chips are worked out from the whole view, not from the filtered
    // rows, so they stay the same whichever filter is on.
    puce(QStringLiteral("attente"), journal::puceAttente(m_vue));
    puce(QStringLiteral("annulees"), journal::puceAnnulees(m_vue));
    corps()->addLayout(puces);
    corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Touche une opération pour voir son détail ou demander son annulation. Rien "
                       "n'est jamais effacé."),
        contenu()));
    if (m_lignes.empty()) {
        auto *vide = ui::texte(ui::Role::Note, QStringLiteral("Rien à afficher."), contenu());
        vide->setObjectName(QStringLiteral("vide"));
        vide->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(24);
        corps()->addWidget(vide);
    }
    m_liste = new QVBoxLayout();
    m_liste->setSpacing(8);
    corps()->addLayout(m_liste);
    // Added while the list is still empty. Cards that come later go into m_liste, which sits above
    // this stretch, so they stay packed at the top.
    corps()->addStretch(1);
    // With 100 rows, 40 cards are built first and the others as the reader nears the end. m_liste
    // is a QPointer, so a batch that arrives after its layout is gone adds nothing.
    construireParLots(int(m_lignes.size()), kLotJournal, [this](int i) {
        if (m_liste)
            m_liste->addWidget(carte(m_lignes[size_t(i)]));
    });
    montrerCorps();
}

void JournalPage::construireTout()
{
    construireReste();
}

QWidget *JournalPage::carte(Valeur v)
{
    const Json l = v.enJson();
    const QString id = json::valeurTexte(l, "id");
    const AspectOperation a = aspectOperation(json::valeurTexte(l, "type"), m_vue.etat(v));

    auto *c = new ui::Carte(contenu());
    c->setObjectName(QStringLiteral("op_") + id);
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(12);
    auto *icone = new QLabel(c);
    icone->setPixmap(ui::imageIcone(a.glyphe, a.couleur, 24));
    h->addWidget(icone, 0, Qt::AlignTop);
    h->addLayout(colonneOperation(l, a.annulee, a.enAttente, a.demande, c), 1);

    // Clickable only for a movement in its normal state that is neither a request nor a decision.
    // demanderAnnulation() tests the state again, since the view may have changed between the
    // drawing and the click.
    if (!a.annulee && !a.enAttente && !a.demande && !a.decision) {
        c->definirCliquable(true);
        c->setToolTip(QStringLiteral("Demander l'annulation"));
        connect(c, &ui::Carte::touchee, this, [this, id]() { demanderAnnulation(id); });
    }
    return c;
}

QVBoxLayout *JournalPage::colonneOperation(const Json &l, bool annulee, bool enAttente, bool demande, QWidget *c)
{
    const QString id = json::valeurTexte(l, "id");
    // A request is open when its details do not carry "auto" and the view holds no decision for
    // its id. Once decided, it stays listed without its buttons.
    const bool demandeOuverte = demande && !json::booleen(journal::_det(l), "auto") && !m_vue.decidees.contains(id);
    const QString moi = Local::utilisateurActuel();
    auto *col = new QVBoxLayout();
    col->setSpacing(2);
    const QString devise = json::valeurTexte(l, "devise_code");
    // Until the currencies are loaded the amount is written with 2 decimals, whatever the
    // currency's own number.
    const int dec = devisesChargees() ? devises().decimalesDe(devise) : 2;
    auto *titre = ui::texte(ui::Role::Accent,
        journal::_libelle(l) + QStringLiteral(" · ") + Montant::texteDe(json::nombre(l, "montant"), devise, dec), c,
        annulee ? theme::bord() : theme::texte());
    titre->setObjectName(QStringLiteral("titre"));
    if (annulee) {
        QFont f = titre->font();
        f.setStrikeOut(true);
        titre->setFont(f);
    }
    col->addWidget(titre);
    col->addWidget(
        ui::texte(ui::Role::PetiteNote, journal::secondeLigne(l, donnees().noms(), moi, donnees().membres()), c));
    const QString motif = json::valeurTexte(journal::_det(l), "motif");
    if (demande && !motif.isEmpty())
        col->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Motif : ") + motif, c, theme::bord()));
    if (annulee)
        col->addWidget(ui::texte(
            ui::Role::PetiteNote, QStringLiteral("Annulée : ne compte plus dans les calculs"), c, theme::bord()));
    if (enAttente)
        col->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Annulation demandée : en attente de validation"),
            c, theme::couleurAttention()));
    // Three conditions for the buttons: the request is open, the user holds the "valider" right,
    // and someone else created it. decider() checks the right and the authorship again on click,
    // so a change to one rule belongs in both places.
    if (demandeOuverte && equipe::peut(org(), QStringLiteral("valider")) && json::valeurTexte(l, "cree_par") != moi)
        col->addLayout(boutonsDecision(id, c));
    return col;
}

QHBoxLayout *JournalPage::boutonsDecision(const QString &id, QWidget *c)
{
    auto *boutons = new QHBoxLayout();
    auto *valider = new QPushButton(QStringLiteral("Valider"), c);
    valider->setObjectName(QStringLiteral("valider"));
    ui::definirPropriete(valider, "classe", QStringLiteral("contour"));
    auto *refuser = new ui::BoutonTexte(QStringLiteral("Refuser"), c);
    refuser->setObjectName(QStringLiteral("refuser"));
    refuser->definirDanger(true);
    connect(valider, &QPushButton::clicked, this, [this, id]() { decider(id, true); });
    connect(refuser, &QPushButton::clicked, this, [this, id]() { decider(id, false); });
    boutons->addWidget(valider);
    boutons->addWidget(refuser);
    boutons->addStretch(1);
    return boutons;
}

QCoro::Task<bool> JournalPage::periodeOuverte()
{
    QPointer<JournalPage> garde(this);
    auto t = refusPeriode();
    const std::optional<QString> refus = co_await std::move(t);
    // The sentence is shown only if the page still exists, but the result comes from the local
    // refus, so it is valid for the caller either way.
    if (garde && refus)
        appli::msg(this, *refus);
    co_return !refus;
}

QCoro::Task<std::optional<QString>> JournalPage::refusPeriode()
{
    // Copied before the first await. Past that await only locals are used, which is why no
    // QPointer guards the page here; a use of the page added further down would need one.
    const Json o = org();
    // The copy is read afresh: a closing downloaded since the page opened
    // counts. A failure to read it says why and cancels nothing.
    DonneesOrg d;
    try {
        auto t = DonneesOrg::charger(o);
        d = co_await std::move(t);
    } catch (...) {
        // The error text takes the same path as a refusal: annuler() returns it to the dialog and
        // periodeOuverte() shows it, and in both cases nothing is queued.
        co_return horsligne::lisible(std::current_exception());
    }
    // A cancellation is dated today: no other day to choose.
    const std::optional<QString> refus = compta_ui::refusPeriode(d.cles(), credits::aujourdhui());
    co_return refus ? std::optional<QString>(periode_locale::sansDate(*refus)) : std::nullopt;
}

QCoro::Task<> JournalPage::demanderAnnulation(QString mouvementId)
{
    // An unknown id, or a movement already cancelled or awaiting a decision, ends here without a
    // message.
    const std::optional<Valeur> v = m_vue.ligne(mouvementId);
    if (!v || m_vue.etat(*v) != journal::Etat::normal)
        co_return;
    const Json mouvement = v->enJson();
    if (!equipe::verifierDroit(this, org(), QStringLiteral("annuler")))
        co_return;
    if (const std::optional<QString> refus = journal::refusAnnulation(mouvement)) {
        appli::msg(this, *refus);
        co_return;
    }
    // Settled once, before the dialog opens, and used both for the note and for annuler(), so what
    // the dialog announces is what gets done even if the team data changes while it is open.
    const bool automatique = !autreValideur(donnees());

    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Demander l'annulation"), journal::ligneDialogue(mouvement),
        QStringLiteral("Demander"), QStringLiteral("Retour"));
    d->setObjectName(QStringLiteral("dialogueAnnulation"));
    d->setMinimumWidth(420);
    auto *note = ui::texte(ui::Role::PetiteNote, journal::noteDialogue(automatique), d);
    note->setObjectName(QStringLiteral("noteValidation"));
    d->corps()->addWidget(note);
    QLineEdit *champ = d->ajouterChamp(QStringLiteral("Motif (obligatoire)"));
    champ->setObjectName(QStringLiteral("motif"));
    ui::bornerChamp(champ, "motif");
    // Refused, the dialog stays open with the motive typed and why; a
    // protection code not given leaves it as it was, for another try.
    auto geste = ui::tenirOuvert(d,
        [this, mouvement, champ, automatique]() { return annuler(mouvement, champ->text().trimmed(), automatique); });
    co_await std::move(geste);
}

QCoro::Task<std::optional<QString>> JournalPage::annuler(Json mouvement, QString motif, bool automatique)
{
    // Three outcomes: a sentence is a refusal to display, an empty text means stopped with nothing
    // to say, and no value means queued. The checks run from motive to period to protection code,
    // so nobody types the code for a cancellation that a closed period would refuse.
    QPointer<JournalPage> garde(this);
    if (motif.isEmpty())
        co_return journal::motifVide();
    auto periode = refusPeriode();
    const std::optional<QString> fermee = co_await std::move(periode);
    if (fermee)
        co_return fermee;
    if (!garde)
        co_return QString();
    if (automatique) {
        // With no second person to approve, the administrator check takes the place of the other's
        // decision. The page may close while it is open, hence the new test of garde afterwards.
        auto verif = protection::verifierAdmin(this, org(), QStringLiteral("Valider l'annulation"), true);
        const bool ok = co_await std::move(verif);
        if (!garde || !ok)
            co_return QString();
    }
    // Built from the journal as it stands now: both legs of a transfer.
    const Json lignes = journal::annulationsPour(
        orgId(), m_vue, mouvement, motif, automatique, Local::utilisateurActuel(), credits::aujourdhui());
    // The result is returned unchanged, so a refusal met while queueing reaches the dialog in the
    // same way as those of the checks above.
    auto envoi = empilerOuRefus(operations::mouvements(orgId(), lignes), {},
        automatique ? QStringLiteral("Opération annulée. Elle reste visible dans le journal.")
                    : QStringLiteral("Demande envoyée. Elle attend la validation."));
    co_return co_await std::move(envoi);
}

QCoro::Task<> JournalPage::decider(QString demandeId, bool approuve)
{
    QPointer<JournalPage> garde(this);
    const std::optional<Valeur> v = m_vue.ligne(demandeId);
    if (!v)
        co_return;
    const Json demande = v->enJson();
    if (!equipe::verifierDroit(this, org(), QStringLiteral("valider")))
        co_return;
    // Nobody decides on their own request. The buttons are already hidden in that case, but this
    // method is public and can be called with any id.
    if (journal::propreDemande(demande, Local::utilisateurActuel())) {
        appli::msg(this, journal::refusPropreDemande());
        co_return;
    }
    // periodeOuverte() has already shown its sentence when it answers false, so there is nothing
    // to add here.
    auto periode = periodeOuverte();
    const bool ouverte = co_await std::move(periode);
    if (!garde || !ouverte)
        co_return;
    // A refusal writes rows too: approuve goes into them, and it is their presence that records
    // the decision.
    const Json lignes =
        journal::validationsPour(orgId(), m_vue, demande, approuve, Local::utilisateurActuel(), credits::aujourdhui());
    auto envoi = empiler(operations::mouvements(orgId(), lignes), {},
        approuve ? QStringLiteral("Annulation validée.") : QStringLiteral("Annulation refusée."));
    co_await std::move(envoi);
}
