/*
 * Edits a loan's repayment schedule: the settings on top, a table of lines whose cells can be
 * changed, a summary below. A setting goes through changer(), a change to a line ends in
 * apresEdition(); both plan a redraw and notify the host through m_onChange. redessiner() asks
 * editeur_ech::vue() for a description of the whole editor, keeps it in m_vue and draws from it.
 * The gesture stored in each cell of m_vue then decides what a double-click, Enter or the context
 * menu does, so the table and m_vue must always be refreshed together.
 */
#include "credits/ui/editeur_echeancier.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/entete_repliable.h"
#include "platform/ui/flux.h"

#include <QAction>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using editeur_ech::Geste;
using editeur_ech::Teinte;

namespace {

QColor couleurTeinte(Teinte t)
{
    switch (t) {
    case Teinte::action: return theme::em();
    case Teinte::perte: return theme::bord();
    case Teinte::grise: return theme::gris();
    // normale, like a value with no case here, leaves the switch and gets the text colour.
    case Teinte::normale: break;
    }
    return theme::texte();
}

// The key that repeats the long press on "Capital restant".
const QKeySequence kRepartir(Qt::CTRL | Qt::Key_R);
const QString kRepartirTexte = QStringLiteral("Répartir le reste à parts égales sur les échéances suivantes");

// A try of a line dialog, already decided: its outcome as the task
// tenirOuvert() awaits.
QCoro::Task<std::optional<QString>> essaiJuge(std::optional<QString> refus)
{
    co_return refus;
}

} // namespace

EditeurEcheancier::EditeurEcheancier(
    ReglageEch &r, editeur_ech::Hote hote, std::function<void()> onChange, QWidget *parent)
    : QWidget(parent), m_r(r), m_hote(std::move(hote)), m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("EditeurEcheancier"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    // m_haut, m_milieu and m_bas are emptied and filled again by redraws. The fee row and the
    // table between them are made once and only updated, so they keep their focus and current
    // cell.
    m_haut = new QWidget(this);
    l->addWidget(m_haut);

    m_ligneFrais = new QWidget(this);
    auto *lf = new QVBoxLayout(m_ligneFrais);
    lf->setContentsMargins(0, 0, 0, 0);
    m_libelleFrais = new QLabel(m_ligneFrais);
    m_frais = new QLineEdit(m_ligneFrais);
    m_frais->setObjectName(QStringLiteral("frais"));
    m_frais->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_frais->setMaximumWidth(280);
    m_frais->setText(editeur_ech::texteFrais(m_r, m_hote.decimales));
    m_libelleFrais->setBuddy(m_frais);
    lf->addWidget(m_libelleFrais);
    lf->addWidget(m_frais);
    ui::lireChamp(m_frais, [d = m_hote.decimales](const QString &t) {
        return editeur_ech::lectureFrais(t, d);
    })->raisonSousLeChamp();
    // The field is never rebuilt: focus and cursor stay while the lines
    // follow what is typed.
    connect(m_frais, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited comes from the user's typing and not from setText(), so redessiner() can
        // write into the field without triggering another change.
        changer([t, d = m_hote.decimales](ReglageEch &r) { editeur_ech::saisirFrais(r, t, d); });
    });
    l->addWidget(m_ligneFrais);

    m_milieu = new QWidget(this);
    l->addWidget(m_milieu);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableauAmortissement"));
    ui::EnteteRepliable::installer(m_table);
    m_table->setColumnCount(int(editeur_ech::colonnes().size()));
    m_table->setHorizontalHeaderLabels(editeur_ech::colonnes());
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are selected, not rows, because the column decides what can be changed.
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(70);
    m_table->setMinimumHeight(220);
    m_table->setMaximumHeight(420);
    m_table->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Both objects are watched: key presses arrive at the table, mouse events at its viewport.
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on by itself
    // while its dialog is open.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) { activer(row, col); });
    l->addWidget(m_table);

    m_bas = new QWidget(this);
    l->addWidget(m_bas);

    m_appuiLong = new QTimer(this);
    m_appuiLong->setSingleShot(true);
    // Holding the button for 600 ms counts as a long press. eventFilter() starts this timer and
    // stops it on release.
    m_appuiLong->setInterval(600);
    // m_ligneAppui holds the pressed row, and -1 when there is none. It is cleared once used, so
    // one press spreads the remainder once.
    connect(m_appuiLong, &QTimer::timeout, this, [this]() {
        if (m_ligneAppui >= 0)
            repartirApres(m_ligneAppui);
        m_ligneAppui = -1;
    });
    m_planifie = new QTimer(this);
    m_planifie->setSingleShot(true);
    // A zero delay runs the redraw when control is back in the event loop. Changes made in a row
    // share one redraw, and a chip or counter button is not removed while its own click is still
    // being handled.
    m_planifie->setInterval(0);
    connect(m_planifie, &QTimer::timeout, this, &EditeurEcheancier::redessiner);
    // The first drawing is direct, so the editor is already filled when the constructor returns.
    redessiner();
}

// Takes new host data and redraws. m_onChange is not called, as the settings themselves have not
// been touched.
void EditeurEcheancier::definirHote(editeur_ech::Hote hote)
{
    m_hote = std::move(hote);
    planifier();
}

void EditeurEcheancier::planifier()
{
    m_planifie->start();
}

// The one way in for a change of settings. f writes the new value first, then
// editeur_ech::changer() brings the settings in line with it, and only then is the host told. When
// m_onChange runs, m_r is up to date, but m_vue and the widgets still show the previous state
// until the planned redraw.
void EditeurEcheancier::changer(const std::function<void(ReglageEch &)> &f)
{
    f(m_r);
    editeur_ech::changer(m_r);
    planifier();
    if (m_onChange)
        m_onChange();
}

// Follows a change made directly to the lines. Unlike changer(), it does not run
// editeur_ech::changer(), because the line function called before it has already done its work on
// m_r.
void EditeurEcheancier::apresEdition()
{
    planifier();
    if (m_onChange)
        m_onChange();
}

// Long labels (the modes) are radio buttons in columns, whose text wraps in a
// narrow window; the others are chips.
void EditeurEcheancier::ajouterPuces(QWidget *parent, QVBoxLayout *l, const QString &nom,
    const QList<editeur_ech::Choix> &choix, const std::function<void(ReglageEch &, const QString &)> &f, bool longs)
{
    // Both layouts are used through the same pointer, so the loop below adds its buttons without
    // knowing which kind it has.
    auto *flux = longs ? ui::Flux::colonnes(300, 4) : new ui::Flux(nullptr, 6);
    auto *groupe = new QButtonGroup(parent);
    for (const editeur_ech::Choix &c : choix) {
        // The two branches create different classes; the casts give the conditional expression one
        // common type.
        QAbstractButton *p = longs ? static_cast<QAbstractButton *>(new ui::RadioLong(c.libelle, parent))
                                   : static_cast<QAbstractButton *>(new ui::Puce(c.libelle, ui::Puce::Choix, parent));
        // The object name joins the group's name and the choice's code, for instance "frequence_"
        // followed by the code, so each button can be found by name.
        p->setObjectName(nom + u'_' + c.code);
        p->setCheckable(true);
        p->setChecked(c.choisi);
        // A button group is exclusive by default: checking one choice unchecks the others. A click
        // on the checked one leaves it checked but still emits clicked, which the connection below
        // relies on.
        groupe->addButton(p);
        // A chip already selected applies its value again: after a
        // hand edit the lines are made again from the settings.
        connect(p, &QAbstractButton::clicked, this,
            [this, f, code = c.code]() { changer([f, code](ReglageEch &r) { f(r, code); }); });
        flux->addWidget(p);
    }
    l->addLayout(flux);
}

void EditeurEcheancier::ajouterCompteur(QWidget *parent, QVBoxLayout *l, const QString &nom,
    const editeur_ech::Compteur &c, const std::function<void(ReglageEch &, int)> &f)
{
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(ui::texte(ui::Role::Corps, c.libelle, parent), 1);
    auto *moins = new QToolButton(parent);
    moins->setObjectName(nom + QStringLiteral("_moins"));
    moins->setText(QStringLiteral("−"));
    moins->setToolTip(QStringLiteral("Moins"));
    // The handlers below do not test any limit: disabling the buttons is what keeps the value
    // within range here.
    moins->setEnabled(c.moins());
    auto *valeur = ui::texte(ui::Role::Valeur, QString::number(c.valeur), parent);
    valeur->setObjectName(nom);
    valeur->setMinimumWidth(36);
    valeur->setAlignment(Qt::AlignCenter);
    auto *plus = new QToolButton(parent);
    plus->setObjectName(nom + QStringLiteral("_plus"));
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(QStringLiteral("Plus"));
    plus->setEnabled(c.plus());
    // The handlers work from the value as drawn, not from m_r: with 6 on show, the buttons ask for
    // 5 or 7. The redraw that follows builds new buttons around the new value. f is copied into
    // them because the reference received here ends with the call.
    const int v = c.valeur;
    connect(moins, &QToolButton::clicked, this, [this, f, v]() { changer([f, v](ReglageEch &r) { f(r, v - 1); }); });
    connect(plus, &QToolButton::clicked, this, [this, f, v]() { changer([f, v](ReglageEch &r) { f(r, v + 1); }); });
    ligne->addWidget(moins);
    ligne->addWidget(valeur);
    ligne->addWidget(plus);
    ligne->addStretch(2);
    l->addLayout(ligne);
}

// Rebuilds the display from m_r and m_hote. It ends by emitting redessine, also when it returns
// early.
void EditeurEcheancier::redessiner()
{
    // A direct call makes a waiting redraw pointless, so it is cancelled.
    m_planifie->stop();
    // The view is renewed before anything is drawn, since remplirTableau() and the input handlers
    // read m_vue and not a copy passed to them.
    m_vue = editeur_ech::vue(m_r, m_hote);
    const editeur_ech::VueEditeur &v = m_vue;

    // A widget holds only one layout, so the old content has to go before a new layout is
    // installed. The same holds for m_milieu and m_bas.
    ui::vider(m_haut);
    auto *lh = new QVBoxLayout(m_haut);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->setSpacing(8);
    lh->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Modalité de remboursement"), m_haut));
    ajouterPuces(
        m_haut, lh, QStringLiteral("mode"), v.modes,
        [](ReglageEch &r, const QString &c) { editeur_ech::choisirMode(r, c); }, true);
    // In the classic mode only the choice of mode stays visible. The rest is hidden and not
    // refreshed until another mode is chosen.
    const bool actif = !v.classique;
    // The fee row needs both a mode with a schedule and a label: an empty label means there is no
    // fee to enter.
    m_ligneFrais->setVisible(actif && !v.libelleFrais.isEmpty());
    m_milieu->setVisible(actif);
    m_table->setVisible(actif);
    m_bas->setVisible(actif);
    if (!actif) {
        emit redessine();
        return;
    }
    dessinerReglages(v, lh);
    if (!v.libelleFrais.isEmpty()) {
        m_libelleFrais->setText(v.libelleFrais);
        // The text typed stays as typed; only a value set elsewhere (a
        // product applied by the host) is written into an idle field.
        if (!m_frais->hasFocus() && editeur_ech::fraisDe(m_frais->text(), m_hote.decimales) != m_r.frais)
            m_frais->setText(editeur_ech::texteFrais(m_r, m_hote.decimales));
    }
    dessinerTeteTableau(v);
    remplirTableau();
    dessinerSommaire(v);
    emit redessine();
}

// Number, frequency, first date, interest method and deferral.
void EditeurEcheancier::dessinerReglages(const editeur_ech::VueEditeur &v, QVBoxLayout *lh)
{
    ajouterCompteur(
        m_haut, lh, QStringLiteral("nombre"), v.nombre, [](ReglageEch &r, int n) { editeur_ech::choisirNombre(r, n); });
    lh->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Fréquence"), m_haut));
    ajouterPuces(m_haut, lh, QStringLiteral("frequence"), v.frequences,
        [](ReglageEch &r, const QString &c) { editeur_ech::choisirFrequence(r, c); });
    auto *premiere = new ui::BoutonTexte(v.premiere, m_haut, QStringLiteral("calendar_today"));
    premiere->setObjectName(QStringLiteral("premiere"));
    connect(premiere, &QPushButton::clicked, this, [this]() { choisirPremiere(); });
    lh->addWidget(premiere, 0, Qt::AlignLeft);
    lh->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Intérêts"), m_haut));
    // When the view gives a sentence about interest, it replaces the choice of method: the two are
    // never shown together.
    if (!v.interetsTexte.isEmpty())
        lh->addWidget(ui::texte(ui::Role::Corps, v.interetsTexte, m_haut, couleurTeinte(Teinte::action)));
    else
        ajouterPuces(m_haut, lh, QStringLiteral("methode"), v.methodes,
            [](ReglageEch &r, const QString &c) { editeur_ech::choisirMethode(r, c); });
    // The deferral is optional in the view; without it no counter is made.
    if (v.differe)
        ajouterCompteur(m_haut, lh, QStringLiteral("differe"), *v.differe,
            [](ReglageEch &r, int n) { editeur_ech::choisirDiffere(r, n); });
}

// When the fee is taken, the table's heading with its recalculation, the hint.
void EditeurEcheancier::dessinerTeteTableau(const editeur_ech::VueEditeur &v)
{
    ui::vider(m_milieu);
    auto *lm = new QVBoxLayout(m_milieu);
    lm->setContentsMargins(0, 0, 0, 0);
    lm->setSpacing(8);
    // An empty list means there is nothing to choose about the fee, and no chips are added.
    if (!v.fraisQuand.isEmpty())
        ajouterPuces(m_milieu, lm, QStringLiteral("fraisQuand"), v.fraisQuand,
            [](ReglageEch &r, const QString &c) { editeur_ech::choisirFraisQuand(r, c); });
    auto *tete = new QHBoxLayout;
    tete->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Tableau d'amortissement"), m_milieu), 1);
    // The button exists only when the view gives it a label.
    if (!v.recalculer.isEmpty()) {
        auto *b = new ui::BoutonTexte(v.recalculer, m_milieu, QStringLiteral("restart_alt"));
        b->setObjectName(QStringLiteral("recalculer"));
        connect(
            b, &QPushButton::clicked, this, [this]() { changer([](ReglageEch &r) { editeur_ech::recalculer(r); }); });
        tete->addWidget(b);
    }
    lm->addLayout(tete);
    if (!v.aide.isEmpty())
        lm->addWidget(ui::texte(ui::Role::Note, v.aide, m_milieu));
}

// Under the table: the long-press hint, the summary card, the lines' error.
void EditeurEcheancier::dessinerSommaire(const editeur_ech::VueEditeur &v)
{
    ui::vider(m_bas);
    auto *lb = new QVBoxLayout(m_bas);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->setSpacing(8);
    if (!v.aideAppuiLong.isEmpty()) {
        auto *a = ui::texte(ui::Role::PetiteNote, v.aideAppuiLong, m_bas);
        a->setToolTip(QStringLiteral("Aussi : clic droit sur la ligne, ou Ctrl+R"));
        lb->addWidget(a);
    }
    auto *carte = new ui::Carte(m_bas);
    carte->setObjectName(QStringLiteral("sommaire"));
    auto *lc = new QVBoxLayout(carte);
    // The view decides the text, style and tint of each line; here they are only turned into a
    // font role and a colour.
    for (const editeur_ech::LigneSommaire &s : v.sommaire) {
        auto *t = ui::texte(s.style == editeur_ech::LigneSommaire::total ? ui::Role::Titre
                : s.style == editeur_ech::LigneSommaire::petit           ? ui::Role::PetiteNote
                                                                         : ui::Role::Corps,
            s.texte, carte, couleurTeinte(s.teinte));
        lc->addWidget(t);
    }
    lb->addWidget(carte);
    if (!v.erreur.isEmpty()) {
        auto *e = ui::texte(ui::Role::Valeur, v.erreur, m_bas, couleurTeinte(Teinte::perte));
        e->setObjectName(QStringLiteral("erreurLignes"));
        lb->addWidget(e);
    }
}

// Updates the table in place from m_vue.tableau. Existing items are reused, and only cells that
// have none yet, as on the first drawing or after rows were added, get a new one.
void EditeurEcheancier::remplirTableau()
{
    const auto &lignes = m_vue.tableau;
    // Read before the row count changes, because removing rows can move the current cell. Both are
    // -1 when there is none.
    const int courante = m_table->currentRow(), colonne = m_table->currentColumn();
    // Painting is suspended so that the half-filled table does not show; it must be switched on
    // again at the end.
    m_table->setUpdatesEnabled(false);
    m_table->setRowCount(int(lignes.size()));
    QFont gras = m_table->font();
    gras.setWeight(QFont::DemiBold);
    for (int i = 0; i < lignes.size(); ++i)
        for (int j = 0; j < lignes[i].size(); ++j) {
            const editeur_ech::Cellule &c = lignes[i][j];
            QTableWidgetItem *it = m_table->item(i, j);
            if (!it) {
                it = new QTableWidgetItem;
                m_table->setItem(i, j, it);
            }
            it->setText(c.texte);
            // The first two columns are aligned left, the others, from index 2 on, right.
            it->setTextAlignment(j >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            it->setForeground(c.teinte == Teinte::normale ? palette().text() : QBrush(couleurTeinte(c.teinte)));
            it->setFont(c.gras ? gras : m_table->font());
            // The hint appears only on cells that activer() can change. Spreading the remainder
            // has its own gesture and is left out.
            it->setToolTip(c.geste == Geste::aucun || c.geste == Geste::repartir
                    ? QString()
                    : QStringLiteral("Entrée ou double-clic pour changer"));
        }
    // The cursor goes back to its cell if that row still exists: with 12 rows cut to 6, row 3 is
    // restored and row 9 is not.
    if (courante >= 0 && courante < m_table->rowCount())
        m_table->setCurrentCell(courante, colonne);
    m_table->setUpdatesEnabled(true);
}

// Opens the dialog matching the cell's gesture, as recorded when the table was last drawn.
QCoro::Task<> EditeurEcheancier::activer(int ligne, int colonne)
{
    // Tested against m_vue because the gesture is read from it. This also covers the -1 of a table
    // with no current cell.
    if (ligne < 0 || ligne >= m_vue.tableau.size() || colonne < 0 || colonne >= m_vue.tableau[ligne].size())
        co_return;
    switch (m_vue.tableau[ligne][colonne].geste) {
    case Geste::date: co_await choisirDate(ligne); break;
    case Geste::capital: co_await saisirChiffre(ligne, editeur_ech::Chiffre::capital); break;
    case Geste::interet: co_await saisirChiffre(ligne, editeur_ech::Chiffre::interet); break;
    case Geste::total: co_await saisirChiffre(ligne, editeur_ech::Chiffre::total); break;
    // Spreading is not started from here but by the long press, the context menu or Ctrl+R.
    case Geste::repartir:
    case Geste::aucun: break;
    }
}

void EditeurEcheancier::repartirApres(int i)
{
    // Only the "personnalise" mode allows spreading. The test is here because the shortcut calls
    // this method whatever the mode.
    if (m_r.mode != u"personnalise")
        return;
    // When nothing was spread, there is no redraw and the host is not notified.
    if (editeur_ech::repartirApres(m_r, m_hote, i))
        apresEdition();
}

// One dialog for a line's capital, interest or total: the field kit reads
// what is typed in the loan's currency and decimals, a refused text keeps
// the dialog open with its sentence under the field, and the value put on
// the line is the one that check read, while the dialog is still open.
QCoro::Task<> EditeurEcheancier::saisirChiffre(int i, editeur_ech::Chiffre c)
{
    // The row comes from the last view drawn, and m_r may have changed since, so the index is
    // checked against the lines themselves.
    if (i < 0 || i >= m_r.lignes.size())
        co_return;
    QPointer<EditeurEcheancier> garde(this);
    auto *d =
        new ui::DialogueSaisie(this, editeur_ech::titreChiffre(c, m_r.lignes[i].n), QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialogueMontant"));
    // sans borne : un montant, lu avant d'enregistrer
    QLineEdit *champ = d->ajouterChamp(editeur_ech::libelleChiffre(c, m_hote));
    champ->setObjectName(QStringLiteral("chiffre"));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    champ->setText(editeur_ech::texteChiffre(m_r, m_hote, i, c));
    // The present value is selected, so typing replaces it at once.
    champ->selectAll();
    // The check and the line read the text the same way, whatever the host
    // changes meanwhile.
    const editeur_ech::Hote lecture = m_hote;
    ui::ChampLu *lu = ui::lireChamp(champ, [lecture](const QString &t) {
        return editeur_ech::lireChiffre(t, lecture).refus;
    })->raisonSousLeChamp();
    d->definirVerification(ui::ChampLu::verificationDialogue({lu}));
    if (const QString note = editeur_ech::noteChiffre(c); !note.isEmpty())
        d->corps()->addWidget(ui::texte(ui::Role::PetiteNote, note, d));
    // Runs at each confirmation. It is a plain function and not a coroutine: it does its work in
    // one go and returns the answer through essaiJuge(). A refusal keeps the dialog open, nullopt
    // accepts the entry.
    auto geste = ui::tenirOuvert(d, [this, garde, champ, i, c, lecture]() -> QCoro::Task<std::optional<QString>> {
        const Montant::Champ l = editeur_ech::lireChiffre(champ->text(), lecture);
        if (!l.ok())
            return essaiJuge(l.refus);
        // garde comes first, as m_r and m_hote belong to the editor. If no amount was read, or the
        // line did not take it, nothing is redrawn or notified, yet the dialog still closes.
        if (garde && l.montant && editeur_ech::saisirChiffre(m_r, m_hote, i, c, l.montant->unites()))
            apresEdition();
        return essaiJuge(std::nullopt);
    });
    co_await std::move(geste);
}

QCoro::Task<> EditeurEcheancier::choisirDate(int i)
{
    if (i < 0 || i >= m_r.lignes.size())
        co_return;
    QPointer<EditeurEcheancier> garde(this);
    auto choix = ui::choisirDate(this, QStringLiteral("Échéance %1").arg(m_r.lignes[i].n),
        editeur_ech::premierJour(m_hote), editeur_ech::dernierJour(), m_r.lignes[i].date);
    // The wait can last as long as the dialog is open. Afterwards garde is tested before any
    // member is used, and an empty answer, when no date was chosen, changes nothing.
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!garde || !jour)
        co_return;
    // The host hears of the date only if the line accepted it.
    if (editeur_ech::choisirDate(m_r, i, *jour))
        apresEdition();
}

QCoro::Task<> EditeurEcheancier::choisirPremiere()
{
    QPointer<EditeurEcheancier> garde(this);
    auto choix = ui::choisirDate(this, QStringLiteral("Première échéance"), editeur_ech::premierJour(m_hote),
        editeur_ech::dernierJour(), m_r.premiere);
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!garde || !jour)
        co_return;
    // The first date is a setting and not a line's own date, so it goes through changer(), unlike
    // choisirDate(). The date is copied into the function.
    changer([j = *jour](ReglageEch &r) { editeur_ech::choisirPremiere(r, j); });
}

// Shows the actions possible at a global position, or nothing if no cell lies there.
void EditeurEcheancier::menuContextuel(const QPoint &pos)
{
    // indexAt() expects coordinates of the viewport, while the events give global ones.
    const QModelIndex index = m_table->indexAt(m_table->viewport()->mapFromGlobal(pos));
    if (!index.isValid())
        return;
    const int i = index.row();
    QMenu menu(this);
    // value() returns a default-built element for an index outside the view, where operator[]
    // would be invalid.
    const Geste g = m_vue.tableau.value(i).value(index.column()).geste;
    if (g != Geste::aucun && g != Geste::repartir) {
        QAction *a = menu.addAction(QStringLiteral("Changer…"));
        connect(a, &QAction::triggered, this, [this, i, c = index.column()]() { activer(i, c); });
    }
    if (m_r.mode == u"personnalise") {
        QAction *a = menu.addAction(kRepartirTexte);
        // Here the shortcut reminds the user of the key; with the menu closed it is eventFilter()
        // that handles it.
        a->setShortcut(kRepartir);
        // The last line has none after it to receive the remainder: with 6 lines the action is
        // enabled for indexes 0 to 4.
        a->setEnabled(i + 1 < m_r.lignes.size());
        connect(a, &QAction::triggered, this, [this, i]() { repartirApres(i); });
    }
    // Outside the "personnalise" mode, a cell that cannot be changed gives no entry, and no menu
    // opens. exec() blocks until the menu closes, so the menu can live on the stack.
    if (!menu.isEmpty())
        menu.exec(pos);
}

// Returning true ends the handling of an event; whatever is not consumed goes on to the table as
// usual.
bool EditeurEcheancier::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_table && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // The key is compared with its modifiers, so R alone does not match. Ctrl+R is consumed
        // even when there is no current row.
        if (QKeySequence(k->keyCombination()) == kRepartir) {
            if (m_table->currentRow() >= 0)
                repartirApres(m_table->currentRow());
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_F2) {
            const int row = m_table->currentRow(), col = m_table->currentColumn();
            const Geste g = m_vue.tableau.value(row).value(col).geste;
            // On a cell that cannot be changed the key is left to the table.
            if (g != Geste::aucun && g != Geste::repartir) {
                activer(row, col);
                return true;
            }
        }
    }
    if (o == m_table && e->type() == QEvent::ContextMenu) {
        // Consumed here, so the table does not handle the same request again.
        menuContextuel(static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }
    if (o == m_table->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(e);
            const QModelIndex index = m_table->indexAt(m->position().toPoint());
            // Columns count from 0, so this is the seventh, and the press must fall on a cell of
            // it.
            if (m->button() == Qt::LeftButton && index.isValid() && index.column() == 6
                && m_r.mode == u"personnalise") {
                // The row is stored before the timer starts, since the timeout reads it. The press
                // itself is not consumed, so the cell is still selected.
                m_ligneAppui = index.row();
                m_appuiLong->start();
            }
        } else if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseMove) {
            if (e->type() == QEvent::MouseButtonRelease || m_appuiLong->isActive()) {
                if (e->type() == QEvent::MouseButtonRelease) {
                    // Releasing before the 600 ms cancels the spreading, so a short click only
                    // selects. After a full press the timer has already fired and stopping it
                    // changes nothing.
                    m_appuiLong->stop();
                    m_ligneAppui = -1;
                }
            }
        } else if (e->type() == QEvent::ContextMenu) {
            menuContextuel(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
