/*
 * Shows an organisation's loans as one table, with the requests awaiting approval above them. For
 * each set of data, afficher() computes the loans' states again, orders them, then either shows
 * the empty text or builds a new table and fills it. The row number ties the parts together:
 * RangeesCredits writes a row's cells and appends its id to m_idsRangees in the same step, and
 * ouvrirLigne() reads that list to choose the page to open. Pages open through pousser(), which
 * waits for them to close and can then reload the list.
 */
#include "credits/ui/credits_page.h"
#include "base/montant.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/droits.h"
#include "credits/credits.h"
#include "credits/echeancier_ui.h"
#include "credits/suivi_credits.h"
#include "credits/ui/tableau_echeances.h"
#include "engine/credits.h"
#include "pages/messages.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/navigation.h"
#include "platform/ui/repartition_colonnes.h"
#include "platform/ui/style.h"
#include "platform/ui/tableau_largeurs.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sc = suivi_credits;

namespace {

// A function, because the options are needed in the base class initialiser, before the
// constructor's own body runs.
PageOrg::Options optionsListe()
{
    PageOrg::Options o;
    o.devises = true;
    return o;
}

// Enter opens the loan under the cursor; a narrow window keeps the
// member, the remaining amount and the lateness (the capital and due date
// stay in the row's tooltip).
class EntreeOuvre : public QObject
{
public:
    // The parent is the table being watched, so the filter is deleted along with it and f cannot
    // be called for a table that is gone.
    EntreeOuvre(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The resize is only observed: the method goes on to return false, so the table still lays
        // itself out.
        if (e->type() == QEvent::Resize) {
            if (auto *t = qobject_cast<QTableWidget *>(o)) {
                // At 719 pixels columns 1 and 2 are hidden, at 720 they come back. The columns are
                // hidden and not removed, so the column numbers used elsewhere stay valid.
                const bool etroit = t->width() < 720;
                t->setColumnHidden(1, etroit);
                t->setColumnHidden(2, etroit);
            }
        }
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // The key is consumed after the call, so the table does not handle Enter a second
                // time.
                m_f();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_f;
};

// A borrower's name in the list: gold text on a light row is hard to read, so
// a running loan's name is in the text colour (its icon keeps the gold).
QColor couleurNomCredit(suivi_credits::Teinte t)
{
    return t == suivi_credits::Teinte::cours ? theme::texte() : couleurCredit(t);
}

// Writes the list's rows one after the other, with the loan id of each.
struct RangeesCredits
{
    QTableWidget *tableau;
    // A reference to the page's own list. It must be empty when the filling starts, or its indexes
    // would no longer match the rows.
    QStringList &ids;
    // One icon per kind and colour for the whole list: drawing the glyph
    // for each of 2,000 rows cost more than the rows themselves.
    QHash<QString, QIcon> icones;
    // The next row to write. Once ajouter() returns, the row just written is r - 1.
    int r = 0;

    // Fills row r, then records its id and moves on. The row must already exist in the table, as
    // nothing here inserts one. The colours go with the cells by position: a list shorter than the
    // cells, or an invalid colour such as {}, leaves the table's default colour.
    void ajouter(const QStringList &cellules, const QString &id, const QList<QColor> &couleurs,
        const QString &infobulle, bool gras = false, const QString &icone = {}, const QColor &couleurIcone = {})
    {
        for (int c = 0; c < cellules.size(); ++c) {
            auto *it = new QTableWidgetItem(cellules[c]);
            // Columns 1, 3 and 4 are aligned right; the name and the due date keep the default
            // alignment.
            if (c >= 1 && c != 2)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c < couleurs.size() && couleurs[c].isValid())
                it->setForeground(couleurs[c]);
            if (c == 0 && !icone.isEmpty()) {
                // Without a colour of its own the icon takes the name's, and the text colour if no
                // colours were given.
                const QColor couleur = couleurIcone.isValid() ? couleurIcone : couleurs.value(0, theme::texte());
                // QColor::name() has the form "#rrggbb", so the same glyph in two colours gets two
                // entries.
                const QString cle = icone + couleur.name();
                auto i = icones.find(cle);
                if (i == icones.end())
                    i = icones.insert(cle, ui::icone(icone, couleur));
                it->setIcon(*i);
            }
            it->setToolTip(infobulle);
            // The remaining amount stands out on an ordinary row; with gras the whole row is bold,
            // that column included.
            if (gras || c == 3) {
                QFont f = it->font();
                f.setWeight(gras ? QFont::Bold : QFont::DemiBold);
                it->setFont(f);
            }
            tableau->setItem(r, c, it);
        }
        // An id is added even when it is empty, as for the heading. Skipping it would shift the
        // later ids and open the wrong loan.
        ids << id;
        ++r;
    }
};

} // namespace

CreditsPage::CreditsPage(Json org, QWidget *parent) : PageOrg(org, sc::titreListe(org), optionsListe(), parent)
{
    setObjectName(QStringLiteral("CreditsPage"));
    remplirHauteur();
    barre()->ajouterAction(ui::icone(QStringLiteral("verified_user"), Qt::white), QStringLiteral("À valider"),
        [this]() { ouvrirValidations(); });
    barre()->ajouterAction(ui::icone(QStringLiteral("calculate"), Qt::white), QStringLiteral("Simulateur de crédit"),
        [this]() { pousser(QStringLiteral("SimulateurPage"), this->org(), false); });
    // Without the right there is neither button nor shortcut, and m_nouveau stays null: whoever
    // calls actionNouveau() must allow for that.
    if (equipe::peut(org, QStringLiteral("credit"))) {
        m_nouveau = new QAction(sc::libelleNouveau(org), this);
        m_nouveau->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        // Ctrl+N works while the focus is on the page or on one of its children. The action must
        // also be added to the page, since a shortcut is only active through a widget that holds
        // its action.
        m_nouveau->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(m_nouveau);
        connect(m_nouveau, &QAction::triggered, this, [this]() { nouveau(); });
        auto *b = barre()->ajouterAction(ui::icone(QStringLiteral("add"), Qt::white),
            sc::libelleNouveau(org) + QStringLiteral(" · Ctrl+N"), [this]() { nouveau(); });
        b->setObjectName(QStringLiteral("nouveau"));
        // The empty list says "Appuie sur « Nouveau crédit »": the action says so too.
        b->setText(sc::libelleNouveau(org));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

void CreditsPage::afficher(const DonneesOrg &d)
{
    // Until the currencies are loaded, amounts are taken to have two decimals.
    const auto decDe = [this](const QString &code) { return devisesChargees() ? devises().decimalesDe(code) : 2; };
    const QDateTime maintenant = Horloge::maintenant();
    QHash<QString, QString> noms;
    for (const Json &m : d.membres())
        noms.insert(json::valeurTexte(m, "id"), json::texte(m, "nom_complet"));
    // A private creditor lends to borrowers ("Débiteur"), a group to its members.
    const QString personne = echeancier_ui::motMembre(org(), {.majuscule = true});
    // A loan whose member is not in the list shows the general word for a borrower in place of a
    // name.
    const auto nom = [&noms, &personne](
                         const Json &c) { return noms.value(json::valeurTexte(c, "membre_id"), personne); };

    // One pass over the movements for every loan.
    const credits::ParCredit parCredit = credits::mouvementsParCredit(d.mouvements());
    m_etats.clear();
    const Json &cr = d.credits();
    // Credits that are not an array count as no loans at all.
    for (qsizetype i = 0; cr.is_array() && i < qsizetype(cr.size()); ++i) {
        const std::shared_ptr<const Json> c = d.credit(i);
        m_etats << credits::etatCredit(
            c, credits::mouvementsDe(parCredit, *c), decDe(json::texte(*c, "devise_code")), maintenant);
    }
    // The order has to be settled before the table is filled, since remplirRangees() writes
    // m_etats as it stands.
    sc::ordonner(m_etats);
    const Json demandes = sc::demandesGardees(d.creditsEnAttente(), credits::aujourdhui());

    // Reset before the early return below: with nothing to list, tableau() gives null and no row
    // has an id.
    m_tableau = nullptr;
    m_idsRangees.clear();
    if (m_etats.isEmpty() && demandes.empty()) {
        afficherVide();
        return;
    }
    // The requests take one more row for their heading: 2 requests and 5 loans make 1 + 2 + 5 = 8
    // rows, 5 loans alone make 5. The count must match what remplirRangees() writes.
    auto *tableau = nouveauTableau(personne, (demandes.empty() ? 0 : 1 + int(demandes.size())) + int(m_etats.size()));
    tableau->remplirEnSilence([&]() { remplirRangees(demandes, nom, decDe); });
    // Five rows ask for 40 + 34 × 5 = 210 pixels; from 17 rows on (618) the minimum stays at 600
    // and the table scrolls.
    m_tableau->setMinimumHeight(std::min(600, 40 + 34 * m_tableau->rowCount()));
    m_tableau->installEventFilter(new EntreeOuvre(m_tableau, [this]() { ouvrirLigne(m_tableau->currentRow()); }));
    connect(m_tableau, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { ouvrirLigne(r); });
    corps()->addWidget(m_tableau, 1);
    m_tableau->setFocus();
    // With requests, row 0 is their heading, which opens nothing, so the selection starts on the
    // first request.
    if (m_tableau->rowCount() > 0)
        m_tableau->selectRow(demandes.empty() ? 0 : 1);
}

void CreditsPage::afficherVide()
{
    auto *vide = ui::texte(ui::Role::Corps, sc::texteVide(), contenu(), theme::gris());
    vide->setObjectName(QStringLiteral("vide"));
    vide->setAlignment(Qt::AlignCenter);
    // One part of the free height above and two below put the text about a third of the way down.
    corps()->addStretch(1);
    corps()->addWidget(vide);
    corps()->addStretch(2);
}

// Keeps the table in m_tableau and also returns it under its own type, which afficher() needs to
// call remplirEnSilence().
ui::TableauLargeurs *CreditsPage::nouveauTableau(const QString &personne, int rangees)
{
    auto *tableau = new ui::TableauLargeurs(contenu());
    m_tableau = tableau;
    m_tableau->setObjectName(QStringLiteral("credits"));
    m_tableau->setColumnCount(5);
    // Every row at once: one insertion of 2,000 rows, not 2,000 insertions.
    m_tableau->setRowCount(rangees);
    m_tableau->setHorizontalHeaderLabels({personne, QStringLiteral("Capital"), QStringLiteral("Échéance"),
        QStringLiteral("Reste"), QStringLiteral("Retard")});
    m_tableau->verticalHeader()->hide();
    m_tableau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableau->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableau->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableau->setWordWrap(false);
    // Each column as wide as its texts, the rest of the width shared: the
    // names stay near their amounts, which always show whole.
    ui::RepartitionColonnes::installer(m_tableau);
    return tableau;
}

// The requests waiting for approval under their heading, then the loans.
void CreditsPage::remplirRangees(const Json &demandes, const std::function<QString(const Json &)> &nom,
    const std::function<int(const QString &)> &decDe)
{
    RangeesCredits rangees{m_tableau, m_idsRangees};
    if (!demandes.empty()) {
        // The heading's single cell covers all five columns.
        m_tableau->setSpan(0, 0, 1, 5);
        rangees.ajouter(
            {QStringLiteral("En attente de validation")}, QString(), {theme::couleurAttention()}, QString(), true);
        for (const Json &dm : demandes) {
            // Each request row carries the marker "#validations" in place of a loan id, so that
            // ouvrirLigne() leads to the approvals page and not to a loan.
            const sc::LigneListe l = sc::ligneDemande(dm, nom(dm), decDe(json::texte(dm, "devise_code")));
            rangees.ajouter(
                {l.titre,
                    Montant::texteDe(json::nombre(dm, "capital"), json::texte(dm, "devise_code"),
                        decDe(json::texte(dm, "devise_code"))),
                    credits::dateFr(json::champ(dm, "echeance")),
                    l.refuse ? QStringLiteral("refusé") : QStringLiteral("attend l'accord d'une deuxième personne"),
                    QString()},
                QStringLiteral("#validations"), {couleurCredit(l.badge), {}, {}, couleurCredit(l.badge)}, l.sousTitre,
                false, l.refuse ? QStringLiteral("remove_circle") : QStringLiteral("hourglass_top"));
            // The request's state over the remaining amount and the lateness
            // it has none of: a sentence that does not widen the amounts'
            // column (a narrow window would push them out of sight).
            m_tableau->setSpan(rangees.r - 1, 3, 1, 2);
        }
    }
    for (const EtatCredit &e : m_etats) {
        const sc::LigneListe l = sc::ligneCredit(e, nom(e.credit));
        // The name and its icon are coloured apart, by couleurNomCredit() and couleurCredit(). A
        // loan with no lateness gets an empty last cell.
        rangees.ajouter(
            {l.titre, Montant::texteDe(e.normal(e.capital), json::texte(e.credit, "devise_code"), e.decimales),
                sc::texteEcheance(e), l.montant, l.retard.value_or(QString())},
            l.id, {couleurNomCredit(l.badge), {}, {}, couleurCredit(l.teinteMontant), theme::bord()}, l.sousTitre,
            false, l.coche ? QStringLiteral("check_circle") : QStringLiteral("payments"), couleurCredit(l.badge));
    }
}

// The parameters are taken by value because they are read again after the wait, when the caller's
// own objects may be gone.
QCoro::Task<> CreditsPage::pousser(QString nom, Json cible, bool recharge)
{
    ui::Navigateur *nav = ui::Navigateur::de(this);
    if (!nav)
        co_return;
    // The page can be destroyed while the other one is open, so garde is tested before any member
    // is touched.
    QPointer<CreditsPage> garde(this);
    auto t = nav->pousser(registre::creer(nom, cible, nom));
    const QVariant r = co_await std::move(t);
    // NouveauCredit causes a reload only if it returned true, so giving up on it leaves the list
    // alone. The other pages cause one however they were left.
    if (garde && recharge && (nom != u"NouveauCredit" || r.toBool()))
        recharger();
}

QCoro::Task<> CreditsPage::nouveau()
{
    // Checked here as well as in the constructor, since this method is public and can be called
    // without the button.
    if (!equipe::verifierDroit(this, org(), QStringLiteral("credit")))
        co_return;
    // estCharge() comes first, so the data is read only once there is some.
    if (!estCharge() || !donnees().membres().is_array() || donnees().membres().empty()) {
        appli::msg(this, QStringLiteral("Ajoute d'abord un membre."));
        co_return;
    }
    auto t = pousser(QStringLiteral("NouveauCredit"), org(), true);
    co_await std::move(t);
}

QCoro::Task<> CreditsPage::ouvrirValidations()
{
    auto t = pousser(QStringLiteral("ValidationsPage"), org(), true);
    co_await std::move(t);
}

QCoro::Task<> CreditsPage::ouvrirLigne(int rangee)
{
    // Covers a table with no current row (-1), a row past the list and the heading with its empty
    // id.
    if (rangee < 0 || rangee >= m_idsRangees.size() || m_idsRangees[rangee].isEmpty())
        co_return;
    if (m_idsRangees[rangee] == u"#validations") {
        auto t = ouvrirValidations();
        co_await std::move(t);
        co_return;
    }
    // A copy: the loan's id is added to what the opened page receives, not to this page's
    // organisation.
    Json cible = org();
    cible["credit_id"] = u8(m_idsRangees[rangee]);
    auto t = pousser(QStringLiteral("CreditDetail"), std::move(cible), true);
    co_await std::move(t);
}
