#include "cash/ui/depense_ui.h"
#include "pages/sortie.h"

#include "base/theme.h"
#include "cash/caisse.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "core/periode_locale.h"
#include "engine/credits.h"
#include "cash/reunion_periode.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/hauteur_contenu.h"
#include "platform/ui/style.h"
#include "team/equipe.h"
#include "team/validations.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

DialogueDepense::DialogueDepense(QWidget *parent, caisse::SaisieDepense &saisie, bool enReunion, QStringList devises,
    Json caisses, Json bailleurs, std::function<QString()> disponible)
    : QDialog(parent), m_s(saisie), m_texteDisponible(std::move(disponible))
{
    setObjectName(QStringLiteral("dialogueDepense"));
    const QString titre = enReunion ? QStringLiteral("Dépense de la réunion") : QStringLiteral("Nouvelle dépense");
    setWindowTitle(titre);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *l = zoneDefilante(racine);
    QWidget *interieur = l->parentWidget();

    l->addWidget(ui::texte(ui::Role::Entete, titre, interieur));
    ajouterMotifs(l, interieur);
    ajouterNoteEtMontant(devises, l, interieur);
    // Who pays: the group's cash or a donor's open fund.
    if (bailleurs.is_array() && !bailleurs.empty())
        ajouterFinancement(bailleurs, l, interieur);

    if (caisses.is_array() && !caisses.empty()) {
        m_selecteur = new SelecteurPaiement(
            caisses, m_s.paiement, true, [this]() { actualiser(); }, interieur);
        l->addWidget(m_selecteur);
    }

    m_disponible = ui::texte(ui::Role::PetiteNote, QString(), interieur);
    m_disponible->setObjectName(QStringLiteral("disponible"));
    l->addWidget(m_disponible);
    l->addStretch(1);

    racine->addLayout(rangeeBoutons());
    m_tenue = new ui::TenueGeste(
        this,
        [this](bool oui) {
            m_valider->setEnabled(oui);
            m_annuler->setEnabled(oui);
        },
        [this](const QString &texte) { montrerRefus(texte); });

    setMinimumSize(360, 300);
    resize(480, 640);
    // As tall as its fields, up to 640 px: no empty band above the buttons.
    ui::ajusterHauteurAuContenu(this, findChild<QScrollArea *>(), 640);
    m_montant->setFocus();
    actualiser();
}

QVBoxLayout *DialogueDepense::zoneDefilante(QVBoxLayout *racine)
{
    auto *zone = new QScrollArea(this);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *interieur = new QWidget(zone);
    auto *l = new QVBoxLayout(interieur);
    l->setContentsMargins(20, 16, 20, 8);
    l->setSpacing(10);
    zone->setWidget(interieur);
    racine->addWidget(zone, 1);
    return l;
}

void DialogueDepense::ajouterMotifs(QVBoxLayout *l, QWidget *interieur)
{
    // The motives: one chip each, exactly one chosen.
    auto *groupe = new QButtonGroup(this);
    groupe->setExclusive(true);
    auto *flux = new ui::Flux(nullptr, 6);
    for (const QString &m : caisse::motifsDepense()) {
        auto *p = new ui::Puce(m, ui::Puce::Choix, interieur);
        p->setObjectName(QStringLiteral("motif_") + m);
        p->setCheckable(true);
        p->setChecked(m == m_s.motif);
        groupe->addButton(p);
        connect(p, &QPushButton::toggled, this, [this, m](bool oui) {
            if (oui)
                m_s.motif = m;
        });
        flux->addWidget(p);
        m_motifs << p;
    }
    l->addLayout(flux);
}

void DialogueDepense::ajouterNoteEtMontant(const QStringList &devises, QVBoxLayout *l, QWidget *interieur)
{
    m_note = ui::ajouterChampEtiquete(l, QStringLiteral("Précision (bénéficiaire, objet…)"), interieur);
    m_note->setObjectName(QStringLiteral("note"));
    ui::bornerChamp(m_note, "note");
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString &t) { m_s.note = t; });

    auto *rangee = new QHBoxLayout();
    auto *colMontant = new QVBoxLayout();
    // sans borne : un montant, lu à l'enregistrement
    m_montant = ui::ajouterChampEtiquete(colMontant, QStringLiteral("Montant"), interieur);
    m_montant->setObjectName(QStringLiteral("montant"));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_montant, &QLineEdit::textChanged, this, [this](const QString &t) { m_s.texteMontant = t; });
    rangee->addLayout(colMontant, 1);
    m_devise = new QComboBox(interieur);
    m_devise->setObjectName(QStringLiteral("devise"));
    m_devise->setAccessibleName(QStringLiteral("Devise"));
    m_devise->addItems(devises);
    m_devise->setCurrentIndex(std::max<qsizetype>(0, devises.indexOf(m_s.devise)));
    connect(m_devise, &QComboBox::currentTextChanged, this, [this](const QString &d) {
        m_s.devise = d;
        actualiser();
    });
    rangee->addWidget(m_devise, 0, Qt::AlignBottom);
    l->addLayout(rangee);
    m_erreurMontant = ui::texte(ui::Role::PetiteNote, QString(), interieur, theme::bord());
    m_erreurMontant->setObjectName(QStringLiteral("erreurMontant"));
    m_erreurMontant->hide();
    l->addWidget(m_erreurMontant);
    connect(m_montant, &QLineEdit::textEdited, m_erreurMontant, &QWidget::hide);
}

void DialogueDepense::ajouterFinancement(const Json &bailleurs, QVBoxLayout *l, QWidget *interieur)
{
    l->addWidget(ui::texte(ui::Role::Legende, QStringLiteral("Financé par"), interieur));
    auto *choix = new QButtonGroup(this);
    auto *fluxFonds = new ui::Flux(nullptr, 6);
    auto ajouter = [&](const QString &texte, std::optional<QString> fonds, const QString &nom) {
        auto *p = new ui::Puce(texte, ui::Puce::Choix, interieur);
        p->setObjectName(nom);
        p->setCheckable(true);
        p->setChecked(fonds == m_s.fondsId);
        choix->addButton(p);
        connect(p, &QPushButton::toggled, this, [this, fonds](bool oui) {
            if (!oui)
                return;
            m_s.fondsId = fonds;
            actualiser();
        });
        fluxFonds->addWidget(p);
    };
    ajouter(QStringLiteral("Caisse du groupe"), std::nullopt, QStringLiteral("financeGroupe"));
    for (const Json &b : bailleurs)
        ajouter(QStringLiteral("Fonds · ") + json::valeurTexte(b, "nom"), json::valeurTexte(b, "fonds_id"),
            QStringLiteral("fonds_") + json::valeurTexte(b, "fonds_id"));
    l->addLayout(fluxFonds);
}

QHBoxLayout *DialogueDepense::rangeeBoutons()
{
    auto *boutons = new QHBoxLayout();
    boutons->setContentsMargins(20, 8, 20, 16);
    boutons->addStretch(1);
    auto *annuler = new ui::BoutonTexte(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setToolTip(QStringLiteral("Échap"));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    m_annuler = annuler;
    m_valider = new ui::BoutonPlein(QStringLiteral("Valider"), this);
    m_valider->setObjectName(QStringLiteral("valider"));
    m_valider->setToolTip(QStringLiteral("Entrée"));
    m_valider->setDefault(true);
    m_valider->setAutoDefault(true);
    connect(m_valider, &QPushButton::clicked, this, &QDialog::accept);
    boutons->addWidget(annuler);
    boutons->addWidget(m_valider);
    return boutons;
}

void DialogueDepense::accept()
{
    // Enter while the expense is being recorded: the checks would decide
    // afresh under the gesture's feet.
    if (m_tenue->enCours())
        return;
    if (m_verifier)
        if (const std::optional<QString> refus = m_verifier()) {
            montrerRefus(*refus);
            return;
        }
    if (m_tenue->prendre())
        return;
    QDialog::accept();
}

void DialogueDepense::reject()
{
    // The expense being recorded ends first: its outcome is said here.
    if (m_tenue->enCours())
        return;
    QDialog::reject();
}

void DialogueDepense::montrerRefus(const QString &texte)
{
    m_erreurMontant->setText(texte);
    m_erreurMontant->show();
    m_montant->setFocus();
}

void DialogueDepense::actualiser()
{
    if (m_texteDisponible)
        m_disponible->setText(m_texteDisponible());
}

void DialogueDepense::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The amount first, once: shown again (after the lock hid it), the
    // focus stays where the user left it.
    if (!m_focusPlace) {
        m_focusPlace = true;
        m_montant->setFocus();
    }
}

void DialogueDepense::keyPressEvent(QKeyEvent *e)
{
    // The arrows move the choice from one motive to the next.
    const int i = m_motifs.indexOf(qobject_cast<ui::Puce *>(focusWidget()));
    if (i >= 0
        && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Up
            || e->key() == Qt::Key_Down)) {
        const int pas = e->key() == Qt::Key_Left || e->key() == Qt::Key_Up ? -1 : 1;
        const int j = int((i + pas + m_motifs.size()) % m_motifs.size());
        m_motifs[j]->setFocus();
        m_motifs[j]->setChecked(true);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace caisse {

namespace {

CadreDepense cadreDepense(const Json &org, const std::optional<QString> &reunionId, const SaisieDepense &saisie,
    const DecimalesDe &dec, const ParCle<Caisse> &pots, const Json &bailleurs, const Lignes &mv, const Json &enCours)
{
    CadreDepense cadre;
    cadre.org = org;
    cadre.utilisateur = Local::utilisateurActuel();
    cadre.reunionId = reunionId;
    cadre.aujourdhui = credits::aujourdhui();
    cadre.decimales = dec(saisie.devise);
    cadre.pots = pots;
    cadre.bailleurs = bailleurs;
    if (saisie.fondsId)
        cadre.soldeFonds = soldeFondsDepense(mv, enCours, *saisie.fondsId, saisie.devise, cadre.decimales);
    return cadre;
}

// Beyond what the box holds, only once the person confirms it (a late
// entry of a real expense); the answer goes with its note. Declined, what
// the reopened dialog says; none to go on.
QCoro::Task<std::optional<QString>> confirmerDepasse(QPointer<QWidget> garde, const Lignes &mv, const Json &caisses,
    const SaisieDepense &saisie, double montant, int decimales, Json &ligne)
{
    if (const std::optional<Montant> m = Montant::depuisValeur(montant, saisie.devise, decimales)) {
        const moyens::Sortie moyen =
            sortieMoyens(mv, caisses, saisie.paiement.caisseId, saisie.devise, decimales, m->unites());
        const moyens::Decision question = moyens::decider(moyen);
        if (question.issue == moyens::Issue::Demander) {
            auto reponse = pages::confirmerSortie(garde, question.phrase);
            const bool oui = co_await std::move(reponse);
            if (!oui)
                co_return moyens::rappelDepasse(moyen);
            Json &details = ligne["details"];
            if (!details.is_object())
                details = Json::object();
            details["note"] = u8(moyens::noteConfirmee(json::texte(details, "note"), moyen));
        }
    }
    co_return std::nullopt;
}

// Queues the row (or hands it back when the caller records it), the dialog
// open: none once done, with fin the row, or none when a validation request
// took its place; else the refusal, said in the dialog. The expense has no
// day to choose (dated today, or its meeting's).
QCoro::Task<std::optional<QString>> enregistrerDepense(QPointer<QWidget> garde, const Json &org, const QString &orgId,
    const SaisieDepense &saisie, const DecisionDepense &decision, const Json &ligne, bool enregistrer,
    std::optional<Json> &fin)
{
    fin.reset();
    try {
        if (!enregistrer) {
            // The caller records the movement with its own gesture: the
            // proof is queued now, ahead of it.
            const Json preuve = saisie.paiement.avecPreuve(orgId, Json());
            if (!preuve.empty()) {
                auto t = Local::empilerPlusieurs(preuve);
                co_await std::move(t);
            }
            fin = ligne;
            co_return std::nullopt;
        }
        // The proof ahead of the movement, or of the validation request that
        // takes its place, in one write.
        auto seuil = validations::demandeSiSeuil(org, ligne, QStringLiteral("depense"),
            decision.libelleSeuil.isEmpty() ? QStringLiteral("La dépense") : decision.libelleSeuil);
        const std::optional<Json> demande = co_await std::move(seuil);
        const Json ops =
            saisie.paiement.avecPreuve(orgId, demande ? *demande : operations::mouvements(orgId, Json::array({ligne})));
        auto empile = Local::empilerPlusieurs(ops);
        co_await std::move(empile);
        if (demande) {
            if (garde) {
                auto annonce =
                    validations::annoncerDemande(QPointer<QObject>(garde.data()), QStringLiteral("La dépense"),
                        json::nombre(ligne, "montant", 0), json::valeurTexte(ligne, "devise_code"));
                co_await std::move(annonce);
            }
            co_return std::nullopt;
        }
    } catch (...) {
        // Nothing was recorded: said once, in the dialog that keeps what was
        // typed.
        co_return periode_locale::sansDate(horsligne::lisible(std::current_exception()));
    }
    if (garde)
        appli::msg(garde, decision.messageSucces);
    fin = ligne;
    co_return std::nullopt;
}

// The checks of "Valider", in the order the person should hear them: the
// amount, the rules (the money available, the payment's proof), the role's
// limits, a closed period. The refusal, or none with the decision kept.
std::optional<QString> verifierDepense(const SaisieDepense &saisie, const Json &org,
    const std::optional<QString> &reunionId, const DecimalesDe &dec, const ParCle<Caisse> &pots, const Json &bailleurs,
    const Lignes &mv, const Json &enCours, const DonneesOrg &donnees, std::optional<DecisionDepense> &decidee,
    int &decimales)
{
    if (const std::optional<QString> refus =
            refusMontantDepense(saisie.texteMontant, saisie.devise, dec(saisie.devise)))
        return refus;
    const CadreDepense cadre = cadreDepense(org, reunionId, saisie, dec, pots, bailleurs, mv, enCours);
    DecisionDepense decision = deciderDepense(saisie, cadre);
    if (decision.refus)
        return decision.titreRefus.isEmpty() ? *decision.refus
                                             : decision.titreRefus + QStringLiteral(" : ") + *decision.refus;
    if (const std::optional<QString> refus = equipe::refusLimites(org, saisie.devise, decision.montant))
        return refus;
    // Outside a meeting the expense is dated today: refused on a closed
    // period before anything (its proof included) is queued.
    if (!reunionId)
        if (const std::optional<QString> refus = compta_ui::refusPeriode(donnees.cles(), cadre.aujourdhui))
            return periode_locale::sansDate(*refus);
    decimales = cadre.decimales;
    decidee = std::move(decision);
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<Json>> saisirDepense(
    QWidget *contexte, Json org, DonneesOrg donnees, std::optional<InfoDevises> devises, OptionsDepense options)
{
    QPointer<QWidget> garde(contexte);
    // 1. The right.
    if (!equipe::verifierDroit(contexte, org, QStringLiteral("depense")))
        co_return std::nullopt;
    const QString orgId = json::valeurTexte(org, "id");
    const QString reference = json::valeurTexte(org, "devise_reference");
    const DecimalesDe dec = decimalesDe(devises ? &*devises : nullptr);

    // 2. The working movements' pots, the currencies, the entry.
    const Json enCours = options.enCours.is_array() ? options.enCours : Json::array();
    const Lignes mv = donnees.mouvements();
    const ParCle<Caisse> pots = potsDepense(mv, enCours, dec);
    const QStringList choix = choixDevisesDepense(devises ? &*devises : nullptr, reference, pots);
    SaisieDepense saisie;
    saisie.devise = reference;
    // 3. and 4. The boxes (none in a meeting) and the donor funds.
    const Json caisses = options.reunionId ? Json::array() : paiements::caissesOrg(donnees.caisses());
    const Json bailleurs = fondsDesBailleurs(orgId);

    // 5. The dialog.
    if (!garde)
        co_return std::nullopt;
    auto disponible = [&]() {
        const int d = dec(saisie.devise);
        if (saisie.fondsId)
            return ligneDisponible(
                pots, saisie.devise, d, soldeFondsDepense(mv, enCours, *saisie.fondsId, saisie.devise, d));
        return ligneDisponible(pots, saisie.devise, d);
    };
    auto *dialogue =
        new DialogueDepense(garde, saisie, options.reunionId.has_value(), choix, caisses, bailleurs, disponible);
    // Every check runs with the dialog open, the saving too: a refusal is
    // shown under the amount, once, the dialog open with what was typed.
    std::optional<DecisionDepense> decidee;
    int decimales = dec(saisie.devise);
    dialogue->definirVerification([&]() -> std::optional<QString> {
        decidee.reset();
        return verifierDepense(
            saisie, org, options.reunionId, dec, pots, bailleurs, mv, enCours, donnees, decidee, decimales);
    });
    Json ligne;
    pages::EtapesSaisie etapes;
    etapes.retenir = [&]() {
        if (!decidee)
            return false;
        ligne = decidee->ligne;
        return true;
    };
    if (!options.reunionId && options.enregistrer)
        etapes.confirmer = [&]() {
            return confirmerDepasse(garde, mv, donnees.caisses(), saisie, decidee->montant, decimales, ligne);
        };
    std::optional<Json> fin;
    etapes.enregistrer = [&]() {
        return enregistrerDepense(garde, org, orgId, saisie, *decidee, ligne, options.enregistrer, fin);
    };
    auto formulaire = pages::attendreSaisie(garde, dialogue->tenue(), std::move(etapes));
    const bool valide = co_await std::move(formulaire);
    if (!valide)
        co_return std::nullopt;
    co_return fin;
}

} // namespace caisse
