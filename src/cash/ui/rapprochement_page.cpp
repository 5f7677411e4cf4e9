/*
 * Compares the balance computed for a mobile-money or bank box with the one typed from its
 * statement, and records the comparison on the server. afficher settles which box is shown, then
 * dessiner computes m_chiffres and builds both columns from it; a new box or period goes through
 * dessiner again, while typing a balance refreshes just the gap. enregistrer sends the period,
 * balance and note, then has chargerHistorique reload the list of past records, which redraws its
 * own zone. Redraws replace the fields, so the typed texts are carried over in m_texteReleve and
 * m_texteNote.
 */
#include "cash/ui/rapprochement_page.h"
#include "platform/ui/champ_lu.h"
#include "base/montant.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString fr(const QDate &d)
{
    return credits::dateFr(credits::jour(d));
}

} // namespace

RapprochementPage::RapprochementPage(Json org, QWidget *parent)
    // The bundle is read once when the page opens: the figures do not move
    // under a statement being typed.
    : PageOrg(
        std::move(org), QStringLiteral("Rapprochement Mobile Money et banque"), Options{.suivreSynchro = false}, parent)
{
    // The period starts as the current month to date: opened on 17 March, the page shows 1 to 17
    // March.
    const QDate aujourdhui = credits::aujourdhui();
    m_du = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    m_au = aujourdhui;
}

// Finds the chosen box by its id among all the boxes, and gives null when none has it; callers
// then use an empty currency or an empty object.
const Json *RapprochementPage::caisse() const
{
    for (const Json &c : donnees().caisses())
        if (json::valeurTexte(c, "id") == m_caisseId)
            return &c;
    return nullptr;
}

void RapprochementPage::afficher(const DonneesOrg &d)
{
    const Json comptes = rapprochement::comptes(d.caisses());
    // The chosen box is kept as long as it is still among the accounts; otherwise the first
    // account takes its place, or an empty id when there is none. enregistrer refuses an empty id.
    bool trouve = false;
    for (const Json &c : comptes)
        trouve = trouve || json::valeurTexte(c, "id") == m_caisseId;
    if (!trouve)
        m_caisseId = comptes.empty() ? QString() : json::valeurTexte(comptes[0], "id");
    dessiner();
    // Requested once, on the first display. The request depends on the organisation and not on the
    // box, so choosing another box does not call for a new one.
    if (!m_historiqueDemande) {
        m_historiqueDemande = true;
        chargerHistorique();
    }
}

void RapprochementPage::choisirCaisse(const QString &id)
{
    // The chip of the box already shown can be clicked again; nothing needs rebuilding then.
    if (id == m_caisseId)
        return;
    m_caisseId = id;
    dessiner();
}

// Takes the dates as given. The limits that keep the start no later than the end are set by
// choisirJour when it opens the date picker.
void RapprochementPage::definirPeriode(QDate du, QDate au)
{
    m_du = du;
    m_au = au;
    dessiner();
}

void RapprochementPage::dessiner()
{
    // The typed texts survive a change of box or period.
    if (m_releve)
        m_texteReleve = m_releve->text();
    if (m_note)
        m_texteNote = m_note->text();
    // The texts are copied before this call because the fields are built anew below and refilled
    // from the copies.
    viderCorps();
    const Json comptes = rapprochement::comptes(donnees().caisses());
    if (comptes.empty()) {
        dessinerSansCompte();
        return;
    }
    const Json *c = caisse();
    const QString devise = c ? json::valeurTexte(*c, "devise_code") : QString();
    // Computed before the columns are built: the summary card, the operations table and the gap
    // all read m_chiffres.
    m_chiffres =
        rapprochement::calculer(donnees().mouvements(), c ? *c : Json::object(), m_du, m_au, credits::aujourdhui());

    // Left: the box, the period, the figures and the statement; right (below
    // in a narrow window): the operations and the history.
    auto *colonnes = new ui::Colonnes(980, contenu());
    colonnes->ajouter(colonneReleve(comptes, devise, colonnes));
    colonnes->ajouter(colonneOperations(colonnes));

    corps()->addWidget(colonnes);
    corps()->addStretch(1);
    // These two come after the columns, which create what they fill: the gap's label and the
    // statement field on the left, the history's zone on the right.
    dessinerEcart();
    dessinerHistorique();
    montrerCorps();
}

void RapprochementPage::dessinerSansCompte()
{
    auto *vide = ui::texte(ui::Role::Note,
        QStringLiteral("Aucun compte Mobile Money ou bancaire. Ajoute-le dans « Caisse et fonds › "
                       "Ajouter une caisse »."),
        contenu());
    vide->setObjectName(QStringLiteral("vide"));
    vide->setAlignment(Qt::AlignCenter);
    corps()->addSpacing(24);
    corps()->addWidget(vide);
    corps()->addStretch(1);
    montrerCorps();
}

QWidget *RapprochementPage::colonneReleve(const Json &comptes, const QString &devise, QWidget *parent)
{
    auto *gauche = new QWidget(parent);
    auto *g = new QVBoxLayout(gauche);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(10);
    g->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Compare le solde enregistré dans Nuvra au relevé de l'opérateur ou de la banque. "
                       "Tout écart doit être expliqué (opération oubliée, frais…)."),
        gauche));
    ajouterPucesCaisses(comptes, g, gauche);
    ajouterBoutonsPeriode(g, gauche);
    g->addWidget(carteResume(devise, gauche));
    ajouterChampsReleve(devise, g, gauche);
    g->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Le serveur recalcule lui-même le solde Nuvra : le rapprochement ne dépend pas du "
                       "téléphone."),
        gauche));
    g->addStretch(1);
    return gauche;
}

void RapprochementPage::ajouterPucesCaisses(const Json &comptes, QVBoxLayout *g, QWidget *gauche)
{
    auto *puces = new ui::Flux(nullptr, 8);
    // A button group is exclusive by default, so checking one chip unchecks the others. As a child
    // of the column, it goes away with it at the next redraw.
    auto *groupe = new QButtonGroup(gauche);
    for (const Json &compte : comptes) {
        const QString id = json::valeurTexte(compte, "id");
        auto *p = new ui::Puce(json::valeurTexte(compte, "nom"), ui::Puce::Choix, gauche);
        p->setObjectName(QStringLiteral("caisse_") + id);
        p->setIcon(ui::icone(json::valeurTexte(compte, "type") == u"banque" ? QStringLiteral("account_balance")
                                                                            : QStringLiteral("phone_android"),
            theme::em(), 18));
        p->setChecked(id == m_caisseId);
        groupe->addButton(p);
        // The id is captured by value, since the loop's variable is gone by the time of the click.
        connect(p, &QPushButton::clicked, this, [this, id]() { choisirCaisse(id); });
        puces->addWidget(p);
    }
    g->addLayout(puces);
}

void RapprochementPage::ajouterBoutonsPeriode(QVBoxLayout *g, QWidget *gauche)
{
    auto *dates = new QHBoxLayout();
    auto *du = new QPushButton(QStringLiteral("Du ") + fr(m_du), gauche);
    du->setObjectName(QStringLiteral("du"));
    auto *au = new QPushButton(QStringLiteral("au ") + fr(m_au), gauche);
    au->setObjectName(QStringLiteral("au"));
    for (QPushButton *b : {du, au}) {
        ui::definirPropriete(b, "classe", QStringLiteral("contour"));
        b->setIcon(ui::icone(QStringLiteral("calendar_today"), theme::em(), 18));
    }
    // The flag tells choisirJour which end of the period to change: true for the start, false for
    // the end.
    connect(du, &QPushButton::clicked, this, [this]() { choisirJour(true); });
    connect(au, &QPushButton::clicked, this, [this]() { choisirJour(false); });
    dates->addWidget(du, 1);
    dates->addWidget(au, 1);
    g->addLayout(dates);
}

QWidget *RapprochementPage::carteResume(const QString &devise, QWidget *gauche)
{
    auto *resume = new ui::Carte(gauche);
    resume->setObjectName(QStringLiteral("resume"));
    auto *r = new QVBoxLayout(resume);
    r->setContentsMargins(16, 12, 16, 12);
    r->setSpacing(4);
    auto *entrees = ui::texte(ui::Role::Corps,
        QStringLiteral("Entrées de la période : ") + Montant::texteDe(m_chiffres.entrees.valeur(), devise, 2), resume);
    entrees->setObjectName(QStringLiteral("entrees"));
    auto *sorties = ui::texte(ui::Role::Corps,
        QStringLiteral("Sorties de la période : ") + Montant::texteDe(m_chiffres.sorties.valeur(), devise, 2), resume);
    sorties->setObjectName(QStringLiteral("sorties"));
    auto *solde = ui::texte(ui::Role::Fort,
        QStringLiteral("Solde Nuvra au ") + fr(m_au) + QStringLiteral(" : ")
            + Montant::texteDe(m_chiffres.solde.valeur(), devise, 2),
        resume, theme::em());
    solde->setObjectName(QStringLiteral("solde"));
    // Left empty here because the statement field does not exist yet; dessinerEcart writes the
    // text once both are in place.
    m_ecart = ui::texte(ui::Role::Fort, QString(), resume, theme::em());
    m_ecart->setObjectName(QStringLiteral("ecart"));
    for (QLabel *l : {entrees, sorties, solde, m_ecart.data()})
        r->addWidget(l);
    return resume;
}

void RapprochementPage::ajouterChampsReleve(const QString &devise, QVBoxLayout *g, QWidget *gauche)
{
    // The label names the closing date and the currency, so the user knows which balance of the
    // statement to type; a redraw after a change of period updates it.
    QLineEdit *releve = ui::ajouterChampEtiquete(
        g, QStringLiteral("Solde du relevé au ") + fr(m_au) + QStringLiteral(" (") + devise + u')', gauche);
    m_releve = releve;
    m_releve->setObjectName(QStringLiteral("releve"));
    // The text is put back before textChanged is connected, so restoring it does not trigger
    // dessinerEcart; dessiner calls that itself at the end.
    m_releve->setText(m_texteReleve);
    connect(releve, &QLineEdit::textChanged, this, [this]() { dessinerEcart(); });
    // Ties a reader that knows the currency to the field. enregistrer finds it again through
    // ChampLu::de to word its refusal.
    ui::lireChamp(releve, [devise](const QString &t) {
        return rapprochement::lectureReleve(t, devise);
    })->raisonSousLeChamp();
    // Enter follows the button's state: it does nothing when the user lacks the right, since there
    // is no button, or while a save is running.
    connect(releve, &QLineEdit::returnPressed, this, [this]() {
        if (m_bouton && m_bouton->isEnabled())
            enregistrer();
    });
    m_note = ui::ajouterChampEtiquete(g, QStringLiteral("Explication de l'écart (facultatif)"), gauche);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setText(m_texteNote);
    ui::bornerChamp(m_note, "note");

    // Reset first, so that a redraw for a user without the right does not keep the button of the
    // previous draw.
    m_bouton = nullptr;
    if (equipe::peut(org(), QStringLiteral("caisse"))) {
        auto *bouton = new ui::BoutonPlein(QStringLiteral("Enregistrer le rapprochement"), gauche);
        bouton->setObjectName(QStringLiteral("enregistrer"));
        bouton->setToolTip(QStringLiteral("Entrée dans le champ du relevé"));
        // A change of box or period during a save rebuilds this button; it must come back disabled
        // until enregistrer ends.
        bouton->setEnabled(!m_occupe);
        connect(bouton, &QPushButton::clicked, this, [this]() { enregistrer(); });
        g->addWidget(bouton);
        m_bouton = bouton;
    }
}

QWidget *RapprochementPage::colonneOperations(QWidget *parent)
{
    auto *droite = new QWidget(parent);
    auto *dr = new QVBoxLayout(droite);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->setSpacing(8);
    auto *entete =
        ui::texte(ui::Role::Intertitre, QStringLiteral("Opérations de la période (%1)").arg(m_chiffres.n), droite);
    entete->setObjectName(QStringLiteral("enteteOperations"));
    dr->addWidget(entete);
    dr->addWidget(tableOperations(droite));
    // An empty place for the history, made anew at each draw and filled by dessinerHistorique, so
    // that a late reply can refresh the list without rebuilding the page.
    m_zoneHistorique = new QVBoxLayout();
    m_zoneHistorique->setSpacing(6);
    dr->addLayout(m_zoneHistorique);
    dr->addStretch(1);
    return droite;
}

QTableWidget *RapprochementPage::tableOperations(QWidget *droite)
{
    m_operations = new QTableWidget(int(m_chiffres.lignes.size()), 3, droite);
    m_operations->setObjectName(QStringLiteral("operations"));
    m_operations->setHorizontalHeaderLabels(
        {QStringLiteral("Preuve"), QStringLiteral("Opération"), QStringLiteral("Montant")});
    m_operations->verticalHeader()->hide();
    m_operations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_operations->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_operations->setWordWrap(true);
    m_operations->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_operations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_operations->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_operations->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_operations->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    const QString id = orgId();
    // Becomes true with the first line that has a proof, and decides below whether the proof
    // column is shown.
    bool preuves = false;
    for (int i = 0; i < int(m_chiffres.lignes.size()); ++i) {
        const Json l = m_chiffres.lignes[size_t(i)].enJson();
        const Json details = json::carteOuVide(json::champ(l, "details"));
        if (rapprochement::aPreuve(details)) {
            auto *b = new QToolButton(m_operations);
            b->setObjectName(QStringLiteral("preuve"));
            // A proof seen at a glance and easy to hit: a full-size picture
            // mark, never squeezed to the row's text.
            b->setIcon(ui::icone(QStringLiteral("image"), theme::em(), 28));
            b->setIconSize(QSize(28, 28));
            b->setMinimumSize(40, 40);
            b->setToolTip(QStringLiteral("Voir la preuve"));
            b->setAccessibleName(QStringLiteral("Voir la preuve"));
            b->setAutoRaise(true);
            // The identifier and the details are captured by value: the button outlives this turn
            // of the loop, where details is a local variable.
            connect(
                b, &QToolButton::clicked, this, [this, id, details]() { paiements::voirPreuve(this, id, details); });
            m_operations->setCellWidget(i, 0, b);
            preuves = true;
        }
        // Title and subtitle share one cell, split by a line break, so a row is at least two lines
        // high.
        m_operations->setItem(i, 1,
            new QTableWidgetItem(rapprochement::titreOperation(l) + u'\n' + rapprochement::sousTitreOperation(l)));
        auto *montant = new QTableWidgetItem(rapprochement::montantOperation(l));
        montant->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_operations->setItem(i, 2, montant);
    }
    // Without any proof the column would stand empty.
    m_operations->setColumnHidden(0, !preuves);
    // The rows are measured once texts and buttons are in place, and before the sum below that
    // relies on their heights.
    m_operations->resizeRowsToContents();
    // The button is at least 40 pixels wide, so a column sized to its contents alone could cut it;
    // 44 leaves it room.
    if (m_operations->horizontalHeader()->sectionSize(0) < 44)
        m_operations->setColumnWidth(0, 44);
    // The table is made as tall as its contents because its scroll bars are off: a header of 30, a
    // frame of 1 and three rows of 50 give 30 + 2 + 150 = 182. Without the sum, the last rows
    // could be out of reach.
    int hauteur = m_operations->horizontalHeader()->height() + 2 * m_operations->frameWidth();
    for (int i = 0; i < m_operations->rowCount(); ++i)
        hauteur += m_operations->rowHeight(i);
    m_operations->setFixedHeight(hauteur);
    // With no operation in the period the table is hidden, and the heading with its count stands
    // alone.
    m_operations->setVisible(m_operations->rowCount() > 0);
    return m_operations;
}

void RapprochementPage::dessinerEcart()
{
    // The label is missing when the organisation has no account, since dessiner then stops before
    // building the columns.
    if (!m_ecart)
        return;
    const Json *c = caisse();
    const QString devise = c ? json::valeurTexte(*c, "devise_code") : QString();
    // An empty or unreadable text gives no value, and the gap is hidden rather than shown as if
    // the statement were zero.
    const std::optional<double> releve = rapprochement::lireReleve(m_releve ? m_releve->text() : QString());
    m_ecart->setVisible(releve.has_value());
    if (!releve)
        return;
    // Statement minus computed balance: 150 000 on the statement against 152 000 computed gives -2
    // 000, so a negative gap means the statement shows less.
    const double ecart = *releve - m_chiffres.solde.valeur();
    m_ecart->setText(QStringLiteral("Écart (relevé − Nuvra) : ") + Montant::texteDe(ecart, devise, 2));
    // The colour follows ecartVisible and not a test against zero, because a difference of doubles
    // can leave a residue: 0.3 - (0.1 + 0.2) is not exactly 0.
    ui::teinter(m_ecart, rapprochement::ecartVisible(ecart) ? theme::bord() : theme::em());
}

void RapprochementPage::dessinerHistorique()
{
    if (!m_zoneHistorique)
        return;
    // The zone is emptied first, as this also runs when a reply arrives after a draw and the list
    // would otherwise appear twice. takeAt hands over the item but not its widget, so both are
    // deleted; for a spacing, widget() is null and deleting null does nothing.
    while (QLayoutItem *item = m_zoneHistorique->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Before the first reply, or with no past record, the zone stays blank, without a heading over
    // an empty list.
    if (!m_historique.is_array() || m_historique.empty())
        return;
    auto *ligne = new QFrame(contenu());
    ligne->setFrameShape(QFrame::HLine);
    m_zoneHistorique->addSpacing(8);
    m_zoneHistorique->addWidget(ligne);
    m_zoneHistorique->addWidget(
        ui::texte(ui::Role::Intertitre, QStringLiteral("Rapprochements enregistrés"), contenu()));
    for (const Json &h : m_historique) {
        auto *rangee = new QWidget(contenu());
        rangee->setObjectName(QStringLiteral("historique"));
        auto *l = new QHBoxLayout(rangee);
        l->setContentsMargins(0, 4, 0, 4);
        l->setSpacing(10);
        const bool bon = rapprochement::historiqueSansEcart(h);
        auto *icone = new QLabel(rangee);
        icone->setPixmap(ui::imageIcone(
            bon ? QStringLiteral("check_circle") : QStringLiteral("error"), bon ? theme::em() : theme::bord(), 22));
        l->addWidget(icone, 0, Qt::AlignTop);
        auto *col = new QVBoxLayout();
        col->setSpacing(0);
        auto *titre = ui::texte(ui::Role::Accent, rapprochement::titreHistorique(h), rangee);
        titre->setObjectName(QStringLiteral("titre"));
        col->addWidget(titre);
        col->addWidget(ui::texte(ui::Role::PetiteNote, rapprochement::sousTitreHistorique(h), rangee));
        l->addLayout(col, 1);
        m_zoneHistorique->addWidget(rangee);
    }
}

QCoro::Task<> RapprochementPage::choisirJour(bool debut)
{
    QPointer<RapprochementPage> garde(this);
    const QDate aujourdhui = credits::aujourdhui();
    // Each end is limited by the other: for a period from 1 to 17 March, the start can go from 1
    // January 2020 to 17 March, and the end from 1 March to today.
    auto choix = debut ? ui::choisirDate(this, QStringLiteral("Début de la période"), QDate(2020, 1, 1), m_au, m_du)
                       : ui::choisirDate(this, QStringLiteral("Fin de la période"), m_du, aujourdhui, m_au);
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!garde || !jour)
        co_return;
    // The other end is read after the wait, so the new period is built from the dates the page
    // holds at that moment.
    if (debut)
        definirPeriode(*jour, m_au);
    else
        definirPeriode(m_du, *jour);
}

QCoro::Task<> RapprochementPage::enregistrer()
{
    QPointer<RapprochementPage> garde(this);
    const std::optional<double> releve = rapprochement::lireReleve(m_releve ? m_releve->text() : QString());
    // A statement that does not read is said naming the field, framed.
    const QString refus = m_releve ? ui::ChampLu::verifier({ui::ChampLu::de(m_releve)}) : QString();
    // Both are needed for the request. The field's own reason is preferred; the general message
    // serves when the field has none to give, for example when only the box is missing.
    if (m_caisseId.isEmpty() || !releve) {
        appli::msg(this, refus.isEmpty() ? rapprochement::messageSaisie() : refus);
        emit enregistrementTermine();
        co_return;
    }
    // A second call during a save stops here without emitting the signal; the call in progress
    // emits it when it ends, if the page still exists.
    if (m_occupe)
        co_return;
    // Set before the first wait, so that a second click or Enter finds it already true and the
    // same record is not sent twice.
    m_occupe = true;
    if (m_bouton)
        m_bouton->setEnabled(false);
    // Everything is read before the wait: what is typed or chosen while the server answers does
    // not alter the request.
    const Json parametres =
        rapprochement::parametres(m_caisseId, m_du, m_au, *releve, m_note ? m_note->text() : QString());
    // The server decides and is not asked to send the organisation's copy
    // again: only the history changes.
    std::function<QCoro::Task<Json>()> appel = [parametres]() {
        return Local::appeler(QStringLiteral("rapprocher_caisse"), parametres, 25);
    };
    auto t = agirPour<Json>(std::move(appel));
    const std::optional<Json> reponse = co_await std::move(t);
    // The page may have been closed during the call; its members are out of reach from here on
    // unless garde still holds.
    if (!garde)
        co_return;
    if (reponse) {
        // The note comes from the parameters sent, as the field may have been edited since.
        appli::msg(this, rapprochement::messageEnregistre(*reponse, json::texte(parametres, "p_note")));
        // The page stays busy until the history has been reloaded. chargerHistorique catches its
        // own network errors, so a failed reload does not keep the code below from freeing the
        // button.
        auto h = chargerHistorique();
        co_await std::move(h);
        // Checked again because the reload is a second wait, during which the page can also
        // disappear.
        if (!garde)
            co_return;
    }
    // Reached with or without a reply, so a failed call can be tried again with the typed texts
    // still in place. m_bouton is the current button, even if a redraw replaced the one that was
    // clicked.
    m_occupe = false;
    if (m_bouton)
        m_bouton->setEnabled(true);
    emit enregistrementTermine();
}

QCoro::Task<> RapprochementPage::chargerHistorique()
{
    QPointer<RapprochementPage> garde(this);
    // The id is copied into the request, which therefore does not need the page while it waits.
    const QString id = orgId();
    std::function<QCoro::Task<Json>()> lecture = [id]() { return rapprochement::lireHistorique(id); };
    Json lignes;
    try {
        auto t = Local::net<Json>(std::move(lecture), 20);
        lignes = co_await std::move(t);
    } catch (...) {
        // Out of reach: the history shown stays as it was, without a word
        // (the page is whole without it).
        if (garde)
            emit historiqueCharge();
        co_return;
    }
    if (!garde)
        co_return;
    // A reply that is not an array is ignored and the former list stays; an empty array does
    // replace it and clears the zone.
    if (lignes.is_array()) {
        m_historique = std::move(lignes);
        dessinerHistorique();
    }
    // Emitted whether the list changed or not, so a listener learns that the request has ended and
    // not that it succeeded.
    emit historiqueCharge();
}
