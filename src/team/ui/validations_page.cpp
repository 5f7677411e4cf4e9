/*
 * Shows an organisation's validation requests as cards, the pending ones first, and sends the
 * user's approval, refusal or withdrawal to the server. A load goes through chargerPlus, whose
 * returned function fills the members, and afficher then draws the whole body from them. An action
 * raises m_occupe during its server call, which disables the buttons and stops another action from
 * starting, and lowers it afterwards. A failed action loads the list again. Cards are rebuilt at
 * each redraw, so lasting state belongs in the page and not in its widgets.
 */
#include "team/ui/validations_page.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "team/ui/elements_equipe.h"
#include "team/validations.h"
#include "team/validations_vue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsValidationsPage()
{
    PageOrg::Options o;
    o.actualisation = false; // the page's own button reloads the requests only
    o.largeurMax = 960;
    return o;
}

// The switch has no default, so a compiler can warn about a tone added later; a value outside the
// four cases gets the plain text colour.
QColor couleurDe(validations::Teinte t)
{
    switch (t) {
    case validations::Teinte::Action: return theme::em();
    case validations::Teinte::Perte: return theme::bord();
    case validations::Teinte::Muet: return theme::gris();
    case validations::Teinte::Attention: return theme::couleurAttention();
    }
    return theme::texte();
}

} // namespace

ValidationsPage::ValidationsPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("À valider"), optionsValidationsPage(), parent)
{
    setObjectName(QStringLiteral("ValidationsPage"));
    // Kept in a member so that definirOccupe can disable it during an action. The callback tests
    // m_occupe as well, so a request to refresh during an action does nothing.
    m_actualiser = barre()->ajouterActualisation([this]() {
        if (!m_occupe)
            recharger();
    });
    m_actualiser->setToolTip(QStringLiteral("Actualiser"));
}

// Returns a function instead of writing the members itself: they change together, and only when
// that function is run. A missing error becomes an empty string, which dessiner reads as no error.
QCoro::Task<std::function<void()>> ValidationsPage::chargerPlus()
{
    auto chargement = validations::chargerValidations(orgId());
    auto [demandes, erreur] = co_await std::move(chargement);
    co_return [this, demandes = std::move(demandes), erreur = erreur.value_or(QString())]() {
        m_demandes = demandes;
        m_erreurDemandes = erreur;
        m_demandesChargees = true;
    };
}

void ValidationsPage::afficher(const DonneesOrg &)
{
    // The members are read from donnees() when drawing; the requests were
    // loaded afresh with the organisation's data.
    dessiner();
    emit demandesChargees();
}

// The redraw is what shows or removes the progress bar and sets the state of the card buttons,
// which read m_occupe when built. Before the first load there are no requests to draw, so only the
// flag and the refresh button change.
void ValidationsPage::definirOccupe(bool oui)
{
    m_occupe = oui;
    if (m_actualiser)
        m_actualiser->setEnabled(!oui);
    if (m_demandesChargees)
        dessiner();
}

// Rebuilds the body from the members alone. A load error does not end the drawing, because
// chargerValidations returns the requests still in the local queue along with its error, and these
// are listed below it.
void ValidationsPage::dessiner()
{
    viderCorps();
    if (m_occupe) {
        corps()->addWidget(equipe_ui::barreOccupee(contenu()));
    }
    if (!m_erreurDemandes.isEmpty()) {
        auto *c = new ui::Carte(contenu());
        c->setStyleSheet(
            QStringLiteral("QFrame[classe=\"carte\"] { background: %1; }").arg(theme::couleurFondAlerte().name()));
        auto *l = new QVBoxLayout(c);
        auto *t = ui::texte(ui::Role::Corps, m_erreurDemandes, c);
        t->setObjectName(QStringLiteral("erreurDemandes"));
        l->addWidget(t);
        corps()->addWidget(c);
    }
    const bool valideur = equipe::peut(org(), QStringLiteral("valider"));
    corps()->addWidget(ui::texte(ui::Role::Note,
        valideur ? QStringLiteral("Tu peux approuver les demandes des autres, jamais les tiennes.")
                 : QStringLiteral("Une personne qui a le droit de valider (propriétaire, président, "
                                  "trésorier) doit approuver tes demandes."),
        contenu()));

    const auto [attente, traitees] = validations::partager(m_demandes);
    if (attente.empty())
        corps()->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Rien en attente."), contenu()));
    for (const Json &d : attente)
        corps()->addWidget(carte(d));
    if (!traitees.empty()) {
        auto *titre = ui::texte(ui::Role::Valeur, QStringLiteral("Déjà traitées"), contenu(), theme::em());
        corps()->addSpacing(8);
        corps()->addWidget(titre);
        for (const Json &d : traitees)
            corps()->addWidget(carte(d));
    }
    corps()->addStretch(1);
}

QWidget *ValidationsPage::carte(const Json &demande)
{
    const QString moi = Local::utilisateurActuel();
    const validations::Statut statut = validations::statutDe(demande);
    const QColor couleur = couleurDe(statut.teinte);

    auto *c = new ui::Carte(contenu());
    c->setObjectName(QStringLiteral("demande"));
    auto *l = new QVBoxLayout(c);
    auto *haut = new QHBoxLayout;
    haut->addWidget(ui::texte(ui::Role::Valeur, validations::titreDemande(demande), c), 1);
    auto *s = ui::texte(ui::Role::Valeur, statut.texte, c, couleur);
    s->setObjectName(QStringLiteral("statut"));
    haut->addWidget(s, 0, Qt::AlignRight | Qt::AlignTop);
    l->addLayout(haut);

    const QString libelle = validations::libelleDemande(demande);
    if (!libelle.isEmpty())
        l->addWidget(ui::texte(ui::Role::Corps, libelle, c));
    const QString membreId = json::texte(demande, "membre_id");
    // A member id that the loaded data does not know adds no line, and the rest of the card is
    // drawn as usual.
    if (!membreId.isEmpty())
        if (const Json *m = donnees().membre(membreId))
            l->addWidget(ui::texte(ui::Role::Corps, validations::ligneMembre(*m), c));
    // One line for each movement, so the person deciding sees what the request would write and not
    // just its title.
    for (const Json &mv : json::liste(demande, "contenu"))
        l->addWidget(ui::texte(ui::Role::Note, validations::ligneContenu(mv), c));
    auto *date = ui::texte(ui::Role::Note, validations::ligneDemandee(demande, moi), c);
    date->setObjectName(QStringLiteral("demandee"));
    l->addWidget(date);
    const QString motif = validations::ligneMotif(demande);
    if (!motif.isEmpty())
        l->addWidget(ui::texte(ui::Role::Corps, motif, c, couleur));
    // The reason is shown only while the request is pending; once decided, whether it could be
    // approved no longer matters.
    if (const std::optional<QString> raison = validations::refusApprobation(demande);
        raison && validations::estEnAttente(demande)) {
        auto *n = ui::texte(ui::Role::Corps, validations::texteNonApprouvable(*raison), c, theme::couleurAttention());
        n->setObjectName(QStringLiteral("nonApprouvable"));
        l->addWidget(n);
    }
    if (QHBoxLayout *rang = boutons(c, demande))
        l->addLayout(rang);
    return c;
}

// Builds the row that boutonsDe allows: none for Aucun, a single withdrawal for Retirer, otherwise
// a refusal, joined by an approval for Decider. The row has no parent until carte adds it to the
// card's layout.
QHBoxLayout *ValidationsPage::boutons(QWidget *c, const Json &demande)
{
    const auto boutons =
        validations::boutonsDe(demande, Local::utilisateurActuel(), equipe::peut(org(), QStringLiteral("valider")));
    if (boutons == validations::Boutons::Aucun)
        return nullptr;
    auto *rang = new QHBoxLayout;
    rang->addStretch(1);
    if (boutons == validations::Boutons::Retirer) {
        auto *b = new ui::BoutonTexte(QStringLiteral("Retirer ma demande"), c);
        b->setEnabled(!m_occupe);
        // The request is captured by copy, since the reference received here points into lists
        // local to dessiner, which are gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, demande]() { retirer(demande); });
        rang->addWidget(b);
        return rang;
    }
    auto *refuser = new ui::BoutonTexte(QStringLiteral("Refuser"), c);
    refuser->setEnabled(!m_occupe);
    connect(refuser, &QPushButton::clicked, this, [this, demande]() { decider(demande, false); });
    rang->addWidget(refuser);
    // A request the server would never record has only its refusal.
    if (boutons == validations::Boutons::Decider) {
        auto *approuver = new ui::BoutonPlein(QStringLiteral("Approuver"), c);
        approuver->setEnabled(!m_occupe);
        connect(approuver, &QPushButton::clicked, this, [this, demande]() { decider(demande, true); });
        rang->addWidget(approuver);
    }
    return rang;
}

QCoro::Task<> ValidationsPage::decider(Json demande, bool approuver)
{
    if (m_occupe)
        co_return;
    QPointer<ValidationsPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, approuver ? QStringLiteral("Approuver ?") : QStringLiteral("Refuser ?"),
        validations::texteDecision(demande, approuver),
        approuver ? QStringLiteral("Approuver") : QStringLiteral("Refuser"));
    d->setObjectName(QStringLiteral("decision"));
    QLineEdit *champ =
        d->ajouterChamp(approuver ? QStringLiteral("Remarque (facultatif)") : QStringLiteral("Motif du refus *"));
    ui::bornerChamp(champ, "motif");
    // Refused (often a request decided elsewhere), the dialog stays open
    // with the motive typed and why; the list is read again once it closes.
    m_decisionRefusee = false;
    const QString id = json::texte(demande, "id");
    // The field is read at each try, so a motive edited after a refusal is the one sent next.
    auto geste = ui::tenirOuvert(d, [this, id, approuver, champ]() {
        return essaiDecision(validations::parametresDecision(id, approuver, champ->text()), approuver);
    });
    co_await std::move(geste);
    // Each completed try overwrites m_decisionRefusee. Refused once and then accepted leaves it
    // false and nothing is reloaded here; refused and then closed leaves it true, and the list is
    // read again.
    if (garde && m_decisionRefusee)
        terminerAction(false);
}

QCoro::Task<std::optional<QString>> ValidationsPage::essaiDecision(Json parametres, bool approuver)
{
    QPointer<ValidationsPage> garde(this);
    definirOccupe(true);
    auto appel = appelerOuRefus(QStringLiteral("decider_validation"), std::move(parametres), 25,
        approuver ? QStringLiteral("Approuvé : opération enregistrée.") : QStringLiteral("Demande refusée."));
    const Issue issue = co_await std::move(appel);
    // With the page gone during the call, the outcome is still returned to the caller but no
    // member is written.
    if (!garde)
        co_return issue.refus;
    definirOccupe(false);
    m_decisionRefusee = issue.refus.has_value();
    co_return issue.refus;
}

// Takes the request by value because definirOccupe redraws the page while this coroutine runs, and
// the clicked button may go away with the copy its handler holds.
QCoro::Task<> ValidationsPage::retirer(Json demande)
{
    if (m_occupe)
        co_return;
    QPointer<ValidationsPage> garde(this);
    definirOccupe(true);
    auto appel = appeler(QStringLiteral("retirer_validation"),
        validations::parametresRetrait(json::texte(demande, "id")), 25, QStringLiteral("Demande retirée."));
    const std::optional<Json> r = co_await std::move(appel);
    // An empty result means the call did not succeed, so terminerAction reads the list again.
    if (garde)
        terminerAction(r.has_value());
}

// After a refused decision the busy state is already off, and clearing it again merely redraws. It
// is cleared before the reload so that the buttons do not stay disabled.
void ValidationsPage::terminerAction(bool fait)
{
    definirOccupe(false);
    // After a success the page reloads with the organisation's copy; a
    // refusal (often a request already decided elsewhere) reads the list
    // again here.
    if (!fait)
        recharger();
}
