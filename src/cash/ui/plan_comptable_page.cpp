/*
 * Shows the chart of accounts as a table built from a JSON object of overrides, and lets a
 * permitted user change one account or drop every override. Data enters through afficher, which
 * keeps the overrides in m_surcharges, and dessiner rebuilds the whole body from them. A change
 * goes from editer or retablir to appliquer, which redraws with the new overrides before sauver
 * queues them, and puts the former ones back if that fails. m_dialogue and m_enCours stop a second
 * change from starting while a dialog or a save is pending.
 */
#include "cash/ui/plan_comptable_page.h"

#include "base/theme.h"
#include "cash/comptabilite.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "team/equipe.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

PageOrg::Options optionsPlanComptable()
{
    PageOrg::Options o;
    o.largeurMax = 960;
    return o;
}

// The chart as a table as tall as its rows (the page scrolls, not the
// table); Enter opens the current row like a click.
class TablePlan : public QTableWidget
{
public:
    TablePlan(int lignes, QWidget *parent) : QTableWidget(lignes, 2, parent) {}
    // Set by the page once the table exists; keyPressEvent tests it first because calling an empty
    // std::function throws.
    std::function<void(int)> ouvrir;

    // Each row as tall as its label (wrapped to the column) and subtitle.
    void ajuster()
    {
        // Floor for a row: with a font 16 pixels high, no row is lower than 16 + 14 = 30.
        const int minimum = fontMetrics().height() + 14;
        // The label column takes what the number column leaves.
        const int largeur = std::max(80, viewport()->width() - columnWidth(0));
        // The sum starts with the header and both frame edges: a header of 30, a frame of 1 and
        // three rows of 40 give 30 + 2 + 120 = 152.
        int h = horizontalHeader()->height() + 2 * frameWidth();
        for (int i = 0; i < rowCount(); ++i) {
            int r = minimum;
            // A wrapped label needs more height as its column narrows, so a layout that supports
            // it is asked for its height at that exact width. A row without a cell widget keeps
            // the minimum.
            if (QWidget *w = cellWidget(i, 1); w && w->layout())
                r = std::max(r,
                    w->layout()->hasHeightForWidth() ? w->layout()->totalHeightForWidth(largeur)
                                                     : w->sizeHint().height());
            setRowHeight(i, r);
            h += r;
        }
        // A new fixed height can bring another resize event and so another call here; at an
        // unchanged width the sum comes out the same and the cycle stops.
        setFixedHeight(h);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Key_Enter is the keypad's key, and currentRow() is -1 when no cell is current. Other
        // keys go on to the base class, which keeps the arrow navigation.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0 && ouvrir) {
            ouvrir(currentRow());
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        // The base class handles the new size first, so that ajuster measures the updated viewport
        // and columns.
        QTableWidget::resizeEvent(e);
        ajuster(); // wrapped labels change the rows' heights
    }
};

// Queues the overrides on the configuration as the device holds it now:
// the other keys go back as they are.
QCoro::Task<> enregistrerPlan(QString idOrg, Json surcharges)
{
    // The configuration is read at save time: a copy kept since the page opened could put back old
    // values of the other keys.
    auto lecture = Local::orgDonneesPartagees(idOrg);
    const auto bundle = co_await std::move(lecture);
    const Json cfg = comptabilite::cfgAvecPlan(json::carte(bundle->carte(), "cfg"), surcharges);
    auto ecriture = Local::empiler(operations::orgConfig(idOrg, cfg));
    co_await std::move(ecriture);
}

// The table's headers, selection and columns.
void reglerTablePlan(TablePlan *t)
{
    t->setHorizontalHeaderLabels({QStringLiteral("Numéro"), QStringLiteral("Libellé")});
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both bars can stay off because column 1 stretches to the width left over and ajuster makes
    // the table as tall as its rows.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setWordWrap(true);
    t->setAlternatingRowColors(true);
    // A light selection, so that the labels drawn over it stay readable.
    QColor selection = theme::em();
    selection.setAlpha(38);
    // HexArgb keeps the alpha in the colour's text; the plain name() would drop it and paint an
    // opaque selection. An alpha of 38 out of 255 is about 15 %.
    t->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: %1; color: %2; }")
                         .arg(selection.name(QColor::HexArgb), theme::em().name()));
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// One account: its number, then its label.
void remplirLignePlan(TablePlan *t, int i, const comptabilite::LignePlan &l, const QFont &gras)
{
    auto *numero = new QTableWidgetItem(l.numero);
    numero->setFont(gras);
    numero->setForeground(theme::em());
    // The role travels with the number's item, so opening a row finds its account by role and not
    // by its position in the table.
    numero->setData(Qt::UserRole, l.role);
    numero->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setItem(i, 0, numero);
    // The label with, under an overridden role, its default number.
    auto *cellule = new QWidget(t);
    cellule->setObjectName(QStringLiteral("role_") + l.role);
    auto *v = new QVBoxLayout(cellule);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(0);
    auto *libelle = ui::texte(ui::Role::Corps, l.libelle, cellule);
    libelle->setObjectName(QStringLiteral("libelle"));
    v->addWidget(libelle);
    if (l.modifie) {
        auto *sous =
            ui::texte(ui::Role::PetiteNote, QStringLiteral("Modifié (par défaut : ") + l.numeroDefaut + u')', cellule);
        sous->setObjectName(QStringLiteral("modifie"));
        v->addWidget(sous);
    }
    // The item under the cell widget has no display text, so the label is not painted twice; it
    // carries the label for screen readers.
    auto *item = new QTableWidgetItem();
    item->setData(Qt::AccessibleTextRole, l.libelle);
    t->setItem(i, 1, item);
    t->setCellWidget(i, 1, cellule);
}

} // namespace

PlanComptablePage::PlanComptablePage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Plan comptable"), optionsPlanComptable(), parent)
{
    setObjectName(QStringLiteral("PlanComptablePage"));
}

void PlanComptablePage::afficher(const DonneesOrg &donnees)
{
    const Json *plan = json::trouver(donnees.cfg(), "plan_comptable");
    // A missing key or a value that is not an object counts as no override, which shows the
    // default chart.
    m_surcharges = plan && plan->is_object() ? *plan : Json::object();
    dessiner();
}

void PlanComptablePage::dessiner()
{
    viderCorps();
    auto *aide = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Nuvra classe chaque opération dans ces comptes. Plan inspiré du SYSCOHADA révisé "
                       "et des plans des institutions de microfinance : fais-le relire par un comptable "
                       "et adapte les numéros si besoin. Changer un numéro recalcule tous les états."),
        contenu());
    aide->setObjectName(QStringLiteral("aidePlan"));
    corps()->addWidget(aide);

    const QList<comptabilite::LignePlan> lignes = comptabilite::lignesPlan(m_surcharges);
    auto *t = new TablePlan(int(lignes.size()), contenu());
    // m_table is a QPointer, so it turns null by itself when a redraw destroys this table.
    m_table = t;
    t->setObjectName(QStringLiteral("tablePlan"));
    t->setAccessibleName(QStringLiteral("Plan comptable"));
    reglerTablePlan(t);
    QFont gras = t->font();
    gras.setBold(true);
    for (int i = 0; i < lignes.size(); ++i)
        remplirLignePlan(t, i, lignes[i], gras);
    // Clicks and the Enter key share this path. The task from editer is not awaited: a QCoro task
    // starts at once and runs on without its caller.
    t->ouvrir = [this](int ligne) {
        if (m_table && m_table->item(ligne, 0))
            editer(m_table->item(ligne, 0)->data(Qt::UserRole).toString());
    };
    connect(t, &QTableWidget::cellClicked, this, [t](int ligne, int) { t->ouvrir(ligne); });
    // Column 1 can change width without a resize of the table, for instance when the number column
    // grows, and the wrapped labels then need new heights.
    connect(t->horizontalHeader(), &QHeaderView::sectionResized, t, [t](int colonne) {
        if (colonne == 1)
            t->ajuster();
    });
    t->ajuster();
    corps()->addWidget(t);

    // With no override the chart is already the default one, so there is nothing to restore.
    if (!m_surcharges.empty()) {
        auto *b = new ui::BoutonTexte(
            QStringLiteral("Rétablir le plan par défaut"), contenu(), QStringLiteral("restart_alt"));
        b->setObjectName(QStringLiteral("retablir"));
        connect(b, &QPushButton::clicked, this, [this]() { retablir(); });
        corps()->addWidget(b, 0, Qt::AlignLeft);
    }
    corps()->addStretch(1);
    // A current row and the focus let Enter and the arrows work without a first click, also after
    // the redraw that follows a save.
    if (t->rowCount() > 0)
        t->setCurrentCell(0, 0);
    t->setFocus();
}

QCoro::Task<> PlanComptablePage::editer(QString role)
{
    if (m_dialogue || m_enCours)
        co_return;
    if (!equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return;
    const PlanComptable plan = PlanComptable::de(m_surcharges);
    const int i = PlanComptable::indexDe(role);
    if (i < 0)
        co_return;
    // The page can be destroyed while the dialog is open; no member may be touched after the wait
    // before this pointer has been checked.
    QPointer<PlanComptablePage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Compte"), QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialogueCompte"));
    d->setMinimumWidth(360);
    // sans borne : 2 à 10 chiffres, vérifiés avant d'enregistrer
    QLineEdit *numero = d->ajouterChamp(QStringLiteral("Numéro (2 à 10 chiffres)"));
    numero->setObjectName(QStringLiteral("numero"));
    numero->setInputMethodHints(Qt::ImhDigitsOnly);
    numero->setText(plan.roles()[i].numero);
    QLineEdit *libelle = d->ajouterChamp(QStringLiteral("Libellé"));
    libelle->setObjectName(QStringLiteral("libelle"));
    libelle->setText(plan.roles()[i].libelle);
    ui::bornerChamp(libelle, "libelle");
    m_dialogue = true;
    // Read as the dialog closes, while it is open.
    auto geste =
        ui::tenirOuvert(d, [numero, libelle]() { return ui::valeurLue(std::pair(numero->text(), libelle->text())); });
    const std::optional<std::pair<QString, QString>> saisi = co_await std::move(geste);
    if (!garde)
        co_return;
    // Cleared before the returns below: left set after a cancelled dialog, it would block any
    // later edit.
    m_dialogue = false;
    if (!saisi)
        co_return;
    const auto &[numeroSaisi, libelleSaisi] = *saisi;
    // The number is checked against the overrides as they are after the wait. On an error the
    // message is shown and m_surcharges stays as it was.
    if (const QString erreur = comptabilite::erreurNumero(m_surcharges, role, numeroSaisi); !erreur.isEmpty()) {
        appli::msg(this, erreur);
        co_return;
    }
    co_await appliquer(comptabilite::avecCompte(m_surcharges, role, numeroSaisi, libelleSaisi),
        QStringLiteral("Compte enregistré. Les états se recalculent avec ce numéro."));
}

QCoro::Task<> PlanComptablePage::retablir()
{
    if (m_dialogue || m_enCours)
        co_return;
    if (!equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return;
    co_await appliquer(Json::object(), QStringLiteral("Plan par défaut rétabli."));
}

QCoro::Task<> PlanComptablePage::appliquer(Json surcharges, QString succes)
{
    QPointer<PlanComptablePage> garde(this);
    m_enCours = true;
    // Kept to undo the early redraw. m_enCours is set before the wait, so editer and retablir
    // refuse to start and cannot replace m_surcharges in the meantime.
    const Json avant = m_surcharges;
    m_surcharges = std::move(surcharges);
    dessiner();
    const bool fait = co_await sauver();
    if (!garde)
        co_return;
    m_enCours = false;
    if (fait) {
        appli::msg(this, succes);
    } else {
        // Nothing was queued: the page shows again what the device holds.
        m_surcharges = avant;
        dessiner();
    }
    emit enregistre(fait);
}

QCoro::Task<bool> PlanComptablePage::sauver()
{
    const QString id = orgId();
    // Copies, so that the save does not depend on the page's members while it waits.
    // enregistrerPlan takes its arguments by value, so its coroutine owns them even once the
    // lambda is gone.
    const Json surcharges = m_surcharges;
    std::function<QCoro::Task<>()> action = [id, surcharges]() { return enregistrerPlan(id, surcharges); };
    auto t = agir(std::move(action));
    co_return co_await std::move(t);
}
