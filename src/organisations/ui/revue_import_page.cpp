/*
 * Lets the user go over the persons of an import, tick or correct them, then queues the ticked
 * ones as members. The page owns the review, and the table model works on that same object by
 * reference, so ticks, corrections and the final list share one state. A tick goes through the
 * model's setData, which calls back to refresh the buttons; a correction or the toggle-all action
 * changes the review first and then calls remplir. While batches are being queued, m_enCours turns
 * away corrections and a second import. The two coroutines check a QPointer to the page after
 * waiting, before they touch its members again.
 */
#include "organisations/ui/revue_import_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "organisations/membreform.h"
#include "organisations/ui/tableau.h"
#include "organisations/verification.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order here is the order on screen. NbColonnes must stay last, since columnCount and the
// range in actualiser use it as the number of columns.
enum ColonneRevueImportPage { Coche, Nom, Telephone, Email, Raison, Crayon, NbColonnes };

} // namespace

// The review's persons shown by the search, read from the review as the
// view asks for them: nothing is made per row. The view is given the rows a
// few thousand at a time, as it scrolls to the end of those it has: its
// headers keep one entry per row, and a hundred thousand at once held the
// window for a tenth of a second.
class ModeleRevue : public QAbstractTableModel
{
public:
    // Size of the first lot and the upper limit of each later one. With 4500 visible persons the
    // view knows 2000 rows, then 4000, then 4500.
    static constexpr int kParLot = 2000;

    // The review is kept by reference, so what the view changes is changed in the page's own
    // review. quandCoche runs only from setData, never while the model is being built.
    ModeleRevue(revue_import::Revue &revue, std::function<void()> quandCoche, QObject *parent)
        : QAbstractTableModel(parent), m_revue(revue), m_quandCoche(std::move(quandCoche)), m_perte(theme::pal.bord),
          m_crayon(ui::icone(QStringLiteral("edit"), theme::pal.em, 18))
    {
        // Holds positions in the review, not persons: a row number is turned into a review
        // position through this list, and the rest of the model works with that position.
        m_visibles = m_revue.visibles(QString());
        m_donnees = int(std::min<qsizetype>(kParLot, m_visibles.size()));
    }

    // Replaces the whole row-to-position mapping, so it is announced as a reset: the view forgets
    // its current cell and selection, and starts again from a first lot. Changing m_visibles
    // outside the begin/end pair would leave the view with indexes that point to other persons.
    void filtrer(const QString &recherche)
    {
        beginResetModel();
        m_visibles = m_revue.visibles(recherche);
        m_donnees = int(std::min<qsizetype>(kParLot, m_visibles.size()));
        endResetModel();
    }
    // Ticks and reasons changed: the rows in view are drawn again.
    void actualiser()
    {
        // With no rows, the last index would be built from row -1 and be invalid, hence the test.
        // The visible list is not computed again, so a corrected person keeps its row until the
        // search text changes.
        if (m_donnees > 0)
            emit dataChanged(index(0, 0), index(m_donnees - 1, NbColonnes - 1));
    }
    // The review's position of a row given to the view, -1 outside.
    int position(int ligne) const { return ligne >= 0 && ligne < m_donnees ? m_visibles[ligne] : -1; }

    // The table is flat: a valid parent means a cell, and cells have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_donnees; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : NbColonnes; }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && m_donnees < m_visibles.size();
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!canFetchMore(parent))
            return;
        // The last lot is whatever remains: with 4500 visible and 4000 given, n is 500.
        const int n = int(std::min<qsizetype>(kParLot, m_visibles.size() - m_donnees));
        // The last row announced is inclusive, hence the -1: from 2000 rows with n at 2000, rows
        // 2000 to 3999 are inserted. m_donnees must grow between the begin and end calls, because
        // the view reads rowCount again when the insertion ends.
        beginInsertRows(QModelIndex(), m_donnees, m_donnees + n - 1);
        m_donnees += n;
        endInsertRows();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case Nom: return QStringLiteral("Noms complets");
        case Telephone: return QStringLiteral("Téléphone");
        case Email: return QStringLiteral("E-mail");
        case Raison: return QStringLiteral("Remarque");
        default: return QString();
        }
    }

    // Only the tick cell depends on cochable: disabled, it cannot be toggled, while the other
    // cells of that person stay enabled. No cell is marked editable, since corrections go through
    // the dialog opened by the page.
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        const int p = position(i.row());
        if (p < 0)
            return Qt::NoItemFlags;
        if (i.column() == Coche)
            return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                | (m_revue.cochable(p) ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }

    // Called for each cell and role the view needs, so it only looks things up in the review. An
    // index outside the rows given so far yields an empty value.
    QVariant data(const QModelIndex &i, int role) const override
    {
        const int p = position(i.row());
        if (p < 0)
            return {};
        const auto &personne = m_revue.personnes()[p];
        const std::optional<QString> &raison = m_revue.raison(p);
        switch (role) {
        case Qt::CheckStateRole:
            if (i.column() == Coche)
                return m_revue.coche(p) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::DisplayRole:
            switch (i.column()) {
            case Nom: return m_revue.titre(p);
            // A text of a damaged file may be very long: the cell shows
            // its beginning.
            case Telephone: return personne.telephone.left(verification::kNomMax);
            case Email: return personne.email.left(verification::kNomMax);
            case Raison: return raison.value_or(QString());
            default: return {};
            }
        // A person with a reason has its text columns in the m_perte colour; the tick and the
        // pencil keep their normal look.
        case Qt::ForegroundRole:
            if (raison && i.column() != Coche && i.column() != Crayon)
                return m_perte;
            return {};
        case Qt::DecorationRole: return i.column() == Crayon ? QVariant(m_crayon) : QVariant();
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: return i.column() == Crayon ? QVariant(QStringLiteral("Corriger")) : QVariant();
        default: return {};
        }
    }

    // Accepts only a change of the tick cell. The value is compared with Qt::Checked, so any other
    // state unticks. The review is updated before the signal and the callback, because both lead
    // to code that reads it again.
    bool setData(const QModelIndex &i, const QVariant &valeur, int role) override
    {
        const int p = position(i.row());
        if (p < 0 || i.column() != Coche || role != Qt::CheckStateRole)
            return false;
        m_revue.cocher(p, valeur.toInt() == Qt::Checked);
        emit dataChanged(i, i, {Qt::CheckStateRole});
        m_quandCoche();
        return true;
    }

private:
    revue_import::Revue &m_revue;
    std::function<void()> m_quandCoche;
    QList<int> m_visibles;
    int m_donnees = 0; // the first visibles given to the view
    QBrush m_perte;
    QIcon m_crayon;
};

ui::DialogueSaisie *boiteResumeImport(QWidget *parent, int ajoutes, const QStringList &requis)
{
    auto *d = new ui::DialogueSaisie(
        parent, revue_import::titreResume(ajoutes), revue_import::texteResume(requis), QStringLiteral("OK"), QString());
    d->setObjectName(QStringLiteral("dialogueResume"));
    // Its sentences wrap: a window's height does not follow the width a
    // window manager gives it, and the box at its smallest cut the sentence
    // and its button. Laid out once at a readable width, within the
    // window, it keeps the size its whole text needs.
    const QWidget *fenetre = parent ? parent->window() : nullptr;
    // The width follows the parent's window less 64 pixels, held between 320 and 480: a window of
    // 400 gives 336, one of 1200 gives 480, one of 300 gives 320. Without a parent it is 480.
    const int largeur = std::clamp(fenetre ? fenetre->width() - 64 : 480, 320, 480);
    // Fonts and margins from the style must be in place before the height is measured, otherwise
    // the size would be computed from the unstyled text and then fixed.
    d->ensurePolished();
    for (QWidget *w : d->findChildren<QWidget *>())
        w->ensurePolished();
    d->layout()->activate();
    d->setFixedSize(largeur, d->layout()->totalHeightForWidth(largeur));
    return d;
}

// The title reads revue.taille() in the base initialiser, which runs before revue is moved into
// m_revue.
RevueImportPage::RevueImportPage(
    Json org, DonneesOrg donnees, revue_import::Revue revue, int ecartees, QString source, QWidget *parent)
    : ui::PageDefilante(revue_import::titrePage(revue.taille()), parent, 1200), m_org(std::move(org)),
      m_donnees(std::move(donnees)), m_source(std::move(source)), m_revue(std::move(revue))
{
    setObjectName(QStringLiteral("revueImport"));
    corps()->setAlignment(Qt::Alignment());

    // Created without icon or text: actualiserActions sets the icon and the tooltip, now and after
    // each change. Toggling can alter every row, so the whole table is refreshed and not a single
    // cell.
    m_bascule = barre()->ajouterAction(QIcon(), QString(), [this] {
        m_revue.basculerTout();
        remplir();
    });
    m_bascule->setObjectName(QStringLiteral("bascule"));

    auto *intro = new QLabel(revue_import::introduction(m_source), contenu());
    intro->setObjectName(QStringLiteral("introduction"));
    intro->setWordWrap(true);
    intro->setFont(ui::police(12.0 / 14.0));
    ui::teinter(intro, theme::pal.gris);
    corps()->addWidget(intro);
    if (const QString t = revue_import::texteEcartees(ecartees); !t.isEmpty()) {
        auto *ecart = new QLabel(t, contenu());
        ecart->setObjectName(QStringLiteral("ecartees"));
        ecart->setWordWrap(true);
        ui::teinter(ecart, theme::pal.couleurAttention);
        corps()->addWidget(ecart);
    }
    // The callback uses m_ajouter, which does not exist yet; that holds because it only runs on a
    // tick, and the model has no view at this point.
    m_modele = new ModeleRevue(
        m_revue, [this] { actualiserActions(); }, this);
    // When the review does not call for a search, m_recherche stays null and the table keeps its
    // first, unfiltered mapping.
    if (m_revue.rechercheVisible()) {
        m_recherche = ui::champSaisie(QStringLiteral("Chercher (nom ou numéro)"), contenu()); // sans borne : recherche
        m_recherche->setObjectName(QStringLiteral("recherche"));
        m_recherche->setClearButtonEnabled(true);
        m_recherche->addAction(ui::icone(QStringLiteral("search"), theme::gris(), 20), QLineEdit::LeadingPosition);
        connect(m_recherche, &QLineEdit::textChanged, this, [this](const QString &texte) {
            m_modele->filtrer(texte);
            ajusterHauteur();
        });
        corps()->addWidget(m_recherche);
    }

    m_table = new QTableView(contenu());
    // Sizes set before the rows come: set after, each row is resized.
    ui_membres::preparerTable(m_table, QStringLiteral("tablePersonnes"));
    m_table->setModel(m_modele);
    auto *entete = m_table->horizontalHeader();
    // Tick, phone, remark and pencil start at 36 + 150 + 230 + 44 = 460 pixels, and the two
    // stretched columns share the rest equally: in a 1060 pixel viewport, name and e-mail get 300
    // each.
    entete->setSectionResizeMode(Coche, QHeaderView::Fixed);
    entete->resizeSection(Coche, 36);
    entete->setSectionResizeMode(Nom, QHeaderView::Stretch);
    entete->setSectionResizeMode(Telephone, QHeaderView::Interactive);
    entete->resizeSection(Telephone, 150);
    entete->setSectionResizeMode(Email, QHeaderView::Stretch);
    entete->setSectionResizeMode(Raison, QHeaderView::Interactive);
    entete->resizeSection(Raison, 230);
    entete->setSectionResizeMode(Crayon, QHeaderView::Fixed);
    entete->resizeSection(Crayon, 44);
    // A single click opens the correction only on the pencil, a double click on any cell. What is
    // passed on is the review position, not the row, so a later search cannot make it mean another
    // person.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == Crayon)
            corriger(m_modele->position(i.row()));
    });
    connect(m_table, &QTableView::doubleClicked, this,
        [this](const QModelIndex &i) { corriger(m_modele->position(i.row())); });
    corps()->addWidget(m_table);

    m_ajouter = new ui::BoutonPlein(QString(), this);
    m_ajouter->setObjectName(QStringLiteral("ajouter"));
    // Dark on gold in both palettes, as the button's text.
    m_ajouter->setIcon(ui::icone(ui::Icone::Coche, QColor(0x14, 0x21, 0x3D), 20));
    connect(m_ajouter, &QPushButton::clicked, this, [this] { ajouter(); });
    auto *pied = new QWidget(this);
    auto *rangee = new QHBoxLayout(pied);
    rangee->setContentsMargins(16, 8, 16, 12);
    rangee->addStretch(1);
    rangee->addWidget(m_ajouter);
    // Added to the page's own layout and not to the scrolling body, so the button stays in view
    // whatever the scroll position.
    layout()->addWidget(pied);

    // Needs both m_bascule and m_ajouter, so it comes after they are created. The height set next
    // is a first estimate, computed again on each resize.
    actualiserActions();
    ajusterHauteur();
    m_table->setFocus();
}

// The page is the timer's context object, so the delayed call is dropped if the page is destroyed
// first.
void RevueImportPage::resizeEvent(QResizeEvent *e)
{
    ui::PageDefilante::resizeEvent(e);
    // Once the scrolling area and the body have their new sizes.
    QTimer::singleShot(0, this, [this]() { ajusterHauteur(); });
}

// Takes the smaller of the height the rows need and the room left in the viewport. With a 30 pixel
// header, 40 pixel rows and a 1 pixel frame, 3 rows need 30 + 120 + 2 = 152 and get it; 100 rows
// need 4032 and get only the room left. An empty list still counts as one row, and only rows
// already given to the view are counted.
void RevueImportPage::ajusterHauteur()
{
    const int rangees = std::max(m_modele->rowCount(), 1);
    const int lignes = m_table->horizontalHeader()->sizeHint().height()
        + rangees * m_table->verticalHeader()->defaultSectionSize() + 2 * m_table->frameWidth()
        + (m_table->horizontalScrollBar()->isVisible() ? m_table->horizontalScrollBar()->height() : 0);
    // Down to the foot of the visible page, from where the table starts.
    const int haut = m_table->mapTo(contenu(), QPoint()).y();
    // For example, a viewport of 700 with the table starting at 150 and a bottom margin of 16
    // leaves 534. When less than 240 is left, 240 is used as the limit and the page itself
    // scrolls.
    const int place = defilement()->viewport()->height() - haut - corps()->contentsMargins().bottom();
    const int hauteur = std::min(lignes, std::max(place, 240));
    // The minimum is tested too, because the height may already match by chance without having
    // been fixed. Doing nothing when both match spares a needless layout pass.
    if (m_table->height() != hauteur || m_table->minimumHeight() != hauteur)
        m_table->setFixedHeight(hauteur);
}

// To be called after any change to the review that is not a single tick. It leaves the search as
// it is.
void RevueImportPage::remplir()
{
    m_modele->actualiser();
    actualiserActions();
    ajusterHauteur();
}

// Brings the title, the add button and the toggle action in line with the review. It also reads
// m_enCours, so it must be called each time that flag changes.
void RevueImportPage::actualiserActions()
{
    barre()->definirTitre(revue_import::titrePage(m_revue.taille()));
    m_ajouter->setText(revue_import::libelleAjouter(m_revue.nombreCoches()));
    m_ajouter->setEnabled(!m_enCours && m_revue.nombreCoches() > 0);
    const bool tout = m_revue.toutCocherPropose();
    m_bascule->setToolTip(m_revue.libelleBascule());
    m_bascule->setIcon(ui::icone(tout ? ui::Icone::Coche : ui::Icone::Effacer, Qt::white));
}

// position is a place in the review; -1, which the model returns for a row outside its range, is
// turned away here, so callers need not check.
QCoro::Task<> RevueImportPage::corriger(int position)
{
    if (m_enCours || position < 0 || position >= m_revue.taille())
        co_return;
    QPointer<RevueImportPage> garde(this);
    // A copy, which stays valid in the coroutine whatever happens to the review while the dialog
    // is open.
    const auto p = m_revue.personnes()[position];
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Corriger"), QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialogueCorriger"));
    QLineEdit *nom = d->ajouterChamp(QStringLiteral("Noms complets"));
    ui::majusculesAuxMots(nom);
    nom->setText(p.nomComplet);
    ui::bornerChamp(nom, "nom_complet");
    QLineEdit *tel = d->ajouterChamp(QStringLiteral("Téléphone"));
    tel->setText(p.telephone);
    ui::bornerChamp(tel, bornes_textes::kBorneNom);
    tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // sans borne : une adresse e-mail, vérifiée à l'import
    QLineEdit *email = d->ajouterChamp(QStringLiteral("E-mail"));
    email->setText(p.email);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [nom, tel, email]() {
        // The order of this list is the order in which the three values are read back below.
        return ui::valeurLue(QStringList{nom->text(), tel->text(), email->text()});
    });
    // The page may be destroyed during this wait, hence the guard. Without a value the review is
    // left untouched.
    const std::optional<QStringList> lu = co_await std::move(geste);
    if (!garde || !lu)
        co_return;
    m_revue.corriger(position, lu->at(0), lu->at(1), lu->at(2));
    remplir();
}

// The checks run from the cheapest to the capacity test, and m_enCours is set only once all have
// passed, so a refusal leaves the page usable. No co_await stands between the first test and the
// setting of the flag.
QCoro::Task<> RevueImportPage::ajouter()
{
    if (m_enCours)
        co_return;
    const QList<import_membres::PersonneImport> personnes = m_revue.aAjouter();
    if (personnes.isEmpty()) {
        appli::msg(this, revue_import::messageAucunCoche());
        co_return;
    }
    if (!equipe::verifierDroit(this, m_org, QStringLiteral("membres")))
        co_return;
    // The whole selection is weighed against the free places before anything is queued; a message
    // here means that nobody is added.
    if (const auto m = revue_import::messageCapacite(
            ajout_membres::placesLibres(m_org, m_donnees.cles()), int(personnes.size()))) {
        appli::msg(this, *m);
        co_return;
    }
    m_enCours = true;
    actualiserActions();
    QPointer<RevueImportPage> garde(this);
    const QString orgId = json::texte(m_org, "id");
    QList<Json> lots = revue_import::lots(orgId, revue_import::lignes(orgId, personnes));
    int ajoutes = 0;
    // The loop relies on local values only, so if the page is destroyed meanwhile, the remaining
    // batches are still queued. With three batches the last argument is false, false, then true.
    for (qsizetype i = 0; i < lots.size(); ++i) {
        // Read before the batch is moved into the call, after which its size can no longer be
        // relied on.
        const int taille = int(lots[i].size());
        try {
            // Only the last batch waits for the disk, and makes the earlier
            // ones durable with it: one wait instead of one per batch.
            auto t = Local::empilerPlusieurs(std::move(lots[i]), i == lots.size() - 1);
            co_await std::move(t);
        } catch (...) {
            // Says how many members were added before the stop.
            if (garde)
                appli::msg(this, revue_import::messageArret(ajoutes, horsligne::lisible(std::current_exception())));
            break;
        }
        // Reached only when the batch went through. With batches of 500, 500 and 200 and a failure
        // on the second, the count reported is 500.
        ajoutes += taille;
    }
    if (!garde)
        co_return;
    m_enCours = false;
    actualiserActions();
    ui::DialogueSaisie *d = boiteResumeImport(this, ajoutes, membreform::requisDe(m_donnees.cfg()));
    // The box is a child of the page and can disappear with it, so each has its own guard after
    // the wait.
    QPointer<QDialog> gd(d);
    auto attente = ui::attendre(d);
    co_await std::move(attente);
    if (gd)
        gd->deleteLater();
    if (garde)
        fermer(true);
}

// Enter calls ajouter directly, without regard to whether the button is enabled; the tests at the
// start of ajouter cover that case. F2 corrects the person of the current cell.
void RevueImportPage::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !m_enCours) {
        fermer();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        ajouter();
        return;
    }
    if (e->key() == Qt::Key_F2 && m_table->currentIndex().isValid()) {
        corriger(m_modele->position(m_table->currentIndex().row()));
        return;
    }
    ui::PageDefilante::keyPressEvent(e);
}
