/*
 * Shows the register of decisions as cards and lets those with the right record a new one through
 * a dialog. The base class is given the request made by lectureDecisions, and afficherVue draws
 * the rows, building the cards in batches from vue(). In nouvelle(), each try at saving turns the
 * dialog's fields into an entry, the entry into a row and the row into a write. After a success
 * the register is read again rather than the cards being patched. FormulaireDecision carries the
 * dialog's widgets between the functions that build it and those that read it.
 */
#include "meetings/ui/decisions_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "meetings/decisions.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The same figure is given to the reading of the register and to the writing of a decision.
constexpr int kDelaiDecisions = 20;
// Cards built at once, then as the list scrolls near its end.
constexpr int kLotDecisions = 40;

// The question field: Enter adds a line, Ctrl+Enter saves the dialog.
class ChampQuestion : public QPlainTextEdit
{
public:
    ChampQuestion(QDialog *d, QWidget *parent) : QPlainTextEdit(parent), m_dialogue(d) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Return and the keypad's Enter both count. Returning without calling the base class keeps
        // the key from the text edit, so it adds nothing to the question about to be saved.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
            m_dialogue->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

private:
    // Not owned. The field is created as a child of this same dialog, so the pointer stays good as
    // long as the field lives.
    QDialog *m_dialogue;
};

} // namespace

namespace {

PageOrg::Options optionsDecisions()
{
    PageOrg::Options o;
    // Read when opened, on F5 and after a decision saved: a sync run does
    // not change the register, and nothing of it goes through the queue.
    o.suivreSynchro = false;
    o.bandeauSync = false;
    return o;
}

PageVueServeur::Lecture lectureDecisions(const Json &org)
{
    const Json id = json::champ(org, "id");
    // The key differs from one organisation to the next: an id whose text is 12 gives
    // decisions_12. The request captures its own copy of the id because it runs after this
    // function has returned.
    return PageVueServeur::Lecture{.cle = QStringLiteral("decisions_") + json::texte(org, "id"),
        .requete = [id]() { return decisions::lire(id); },
        .secondes = kDelaiDecisions};
}

} // namespace

// org is copied to the base class, not moved: lectureDecisions(org) reads it in the same argument
// list, where the order of evaluation is not fixed.
DecisionsPage::DecisionsPage(Json org, QWidget *parent)
    : PageVueServeur(org, QStringLiteral("Décisions de l'assemblée"), lectureDecisions(org), optionsDecisions(), parent)
{
    setObjectName(QStringLiteral("DecisionsPage"));
    // The parameter org hides the method of that name, hence this->. Without the right to record,
    // m_flottant stays null, and afficherVue tests it before making room for the button.
    if (decisions::peutNoterDecision(this->org())) {
        auto *b = new ui::BoutonFlottant(QStringLiteral("Nouvelle décision"), this, QStringLiteral("how_to_vote"));
        b->setObjectName(QStringLiteral("nouvelleDecision"));
        b->setToolTip(QStringLiteral("Nouvelle décision (Ctrl+N)"));
        connect(b, &QPushButton::clicked, this, [this]() { nouvelle(); });
        auto *raccourci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
        raccourci->setContext(Qt::WidgetWithChildrenShortcut);
        // Goes through the button's click, so the shortcut does nothing while the button is
        // disabled.
        connect(raccourci, &QShortcut::activated, b, &QPushButton::click);
        m_flottant = b;
    }
}

void DecisionsPage::afficherNoteHorsLigne()
{
    auto *h = ui::texte(ui::Role::Accent, QStringLiteral("Hors connexion : dernière copie connue."), contenu(),
        theme::couleurAttention());
    h->setObjectName(QStringLiteral("horsLigne"));
    corps()->addWidget(h);
}

void DecisionsPage::afficherEchecVue(const QString &erreur)
{
    auto *t = ui::texte(ui::Role::Corps, QStringLiteral("Registre indisponible : ") + erreur, contenu());
    t->setObjectName(QStringLiteral("texteEchec"));
    t->setAlignment(Qt::AlignCenter);
    corps()->addSpacing(40);
    corps()->addWidget(t);
    corps()->addStretch(1);
}

ui::Carte *DecisionsPage::carteDecision(const Json &d, bool peut, QWidget *grille)
{
    auto *k = new ui::Carte(grille);
    k->setObjectName(QStringLiteral("decision"));
    k->setProperty("numero", json::valeurTexte(d, "numero"));
    auto *l = new QHBoxLayout(k);
    l->setContentsMargins(14, 12, 10, 12);
    l->setSpacing(12);
    auto *badge = new QLabel(json::valeurTexte(d, "numero"), k);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setAlignment(Qt::AlignCenter);
    // The 34 pixel side goes with the 17 pixel radius in the grid's style sheet in afficherVue:
    // half the side makes a full circle. Change both together.
    badge->setFixedSize(34, 34);
    badge->setFont(ui::police(0.95, QFont::Bold));
    l->addWidget(badge, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    auto *q = ui::texte(ui::Role::Valeur, json::valeurTexte(d, "question"), k);
    q->setObjectName(QStringLiteral("question"));
    col->addWidget(q);
    auto *s = ui::texte(ui::Role::PetiteNote, decisions::sousTitreCarte(d), k);
    s->setObjectName(QStringLiteral("sousTitre"));
    col->addWidget(s);
    l->addLayout(col, 1);
    if (peut) {
        auto *r = new QToolButton(k);
        r->setObjectName(QStringLiteral("remplacer"));
        r->setIcon(ui::icone(QStringLiteral("find_replace"), theme::em()));
        r->setToolTip(QStringLiteral("Remplacer par une nouvelle décision"));
        r->setAccessibleName(r->toolTip());
        r->setAutoRaise(true);
        // The lambda holds its own copy of the row, since d refers into vue(), whose rows a later
        // read may replace.
        connect(r, &QToolButton::clicked, this, [this, d]() { nouvelle(d); });
        l->addWidget(r, 0, Qt::AlignTop);
    }
    return k;
}

void DecisionsPage::boutonRegistre()
{
    auto *reg = new ui::BoutonPlein(QStringLiteral("Registre complet (PDF, Excel)"), contenu());
    reg->setObjectName(QStringLiteral("registre"));
    reg->setIcon(ui::icone(QStringLiteral("picture_as_pdf"), theme::texte()));
    // The shortcut belongs to the button, which afficherVue makes only when there are rows, so
    // Ctrl+P does nothing here on an empty register.
    reg->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    reg->setToolTip(QStringLiteral("Ctrl+P"));
    connect(reg, &QPushButton::clicked, this, [this]() { partagerRegistre(); });
    corps()->addWidget(reg, 0, Qt::AlignLeft);
}

void DecisionsPage::afficherVue(const DonneesOrg &, const Json &lignes)
{
    QWidget *c0 = contenu();
    if (lignes.empty()) {
        auto *v = ui::texte(ui::Role::Note, QStringLiteral("Aucune décision enregistrée."), c0);
        v->setObjectName(QStringLiteral("vide"));
        v->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(30);
        corps()->addWidget(v);
    } else {
        // Looked up once for the whole list and captured by the builder below, so cards of later
        // batches get the same answer as the first ones.
        const bool peut = decisions::peutNoterDecision(org());
        auto *grille = new QWidget(c0);
        grille->setObjectName(QStringLiteral("cartes"));
        // One rule for every number badge (a style sheet per badge cost more
        // than the badge).
        grille->setStyleSheet(QStringLiteral("QLabel#badge { background: %1; color: %2; border-radius: 17px; }")
                                  .arg(theme::em().name(), theme::encreSurFond(theme::blanc(), theme::em()).name()));
        auto *g = new QGridLayout(grille);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(12);
        // Two columns on a wide window, newest first reading across.
        const int colonnes = window()->width() >= 1000 ? 2 : 1;
        // A register of years: the first cards now, the others as the page
        // scrolls.
        construireParLots(int(lignes.size()), kLotDecisions, [this, grille, g, colonnes, peut](int n) {
            // vue() stays until the next read, which empties the body first.
            ui::Carte *k = carteDecision(vue()[size_t(n)], peut, grille);
            // Rows fill from left to right: with two columns, card 5 goes to row 2, column 1 (5 /
            // 2 = 2, 5 % 2 = 1). The number of columns is captured when the view is built, so
            // resizing the window does not move the cards already placed.
            g->addWidget(k, n / colonnes, n % colonnes);
            // A widget created under a parent already on screen is not shown at once, so cards of
            // a later batch are shown here. Those built before the grid appears come up with it.
            if (grille->isVisible())
                k->show();
        });
        corps()->addWidget(grille);
        boutonRegistre();
    }
    // Room for the floating button under the last card.
    corps()->addSpacing(m_flottant ? 72 : 0);
    corps()->addStretch(1);
    // The floating button lies over the page, so it is put back above the widgets just created.
    if (m_flottant)
        m_flottant->raise();
}

QCoro::Task<> DecisionsPage::partagerRegistre()
{
    // Uses all of vue(), including rows whose cards are not built yet, and makes no new read:
    // offline, the document comes from the stored copy.
    co_await recu::partagerDoc(this, decisions::registre(org(), vue(), credits::aujourdhui()));
}

namespace {

// The decision dialog's fields, read back into an entry when it closes.
struct FormulaireDecision
{
    // The widgets belong to the dialog and copies of this struct share them, so no copy may be
    // used once the dialog is destroyed.
    ui::DialogueSaisie *dialogue = nullptr;
    ChampQuestion *question = nullptr;
    // In the order for, against, abstention, which saisie() relies on when it reads them by index.
    std::array<QLineEdit *, 3> voix = {};
    QButtonGroup *majorite = nullptr;
    // The majority codes, each at the index that serves as its button's id in majorite.
    QStringList codes;
    ui::Interrupteur *reportee = nullptr;
    QLineEdit *note = nullptr;
    QLabel *resultat = nullptr;
    // The row being replaced; anything but an object means a new decision.
    Json remplace;

    decisions::Saisie saisie() const
    {
        decisions::Saisie s;
        s.question = question->toPlainText();
        // The votes are passed on exactly as typed, with no conversion or check at this point.
        s.pour = voix[0]->text();
        s.contre = voix[1]->text();
        s.abstention = voix[2]->text();
        // checkedId() is -1 when no chip is checked, and value() then falls back on simple instead
        // of reading outside the list.
        s.majorite = codes.value(majorite->checkedId(), QStringLiteral("simple"));
        s.reportee = reportee->isChecked();
        s.note = note->text();
        s.remplace = remplace;
        return s;
    }
};

void champQuestionDecision(FormulaireDecision &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    d->corps()->addWidget(ui::texte(ui::Role::Accent, QStringLiteral("Question votée"), d));
    f.question = new ChampQuestion(d, d);
    f.question->setObjectName(QStringLiteral("question"));
    f.question->setAccessibleName(QStringLiteral("Question votée"));
    f.question->setTabChangesFocus(true);
    // Room for three lines plus 16 pixels: with a line spacing of 18, 70 pixels.
    f.question->setFixedHeight(QFontMetrics(f.question->font()).lineSpacing() * 3 + 16);
    // Only the question is carried over from the row being replaced. The votes and the note start
    // empty and the majority starts at simple, as for a new decision.
    if (f.remplace.is_object())
        f.question->setPlainText(json::valeurTexte(f.remplace, "question"));
    d->corps()->addWidget(f.question);
    ui::bornerChamp(f.question, "question");
}

void rangeeVoixDecision(FormulaireDecision &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    auto *voix = new QHBoxLayout;
    const QString noms[3] = {QStringLiteral("Pour"), QStringLiteral("Contre"), QStringLiteral("Abstention")};
    for (int i = 0; i < 3; ++i) {
        auto *col = new QVBoxLayout;
        col->addWidget(ui::texte(ui::Role::Accent, noms[i], d));
        // sans borne : un nombre de voix, lu à l'enregistrement
        f.voix[i] = ui::champSaisie(noms[i], d);
        f.voix[i]->setObjectName(noms[i].toLower());
        // A hint for on-screen keyboards only. Letters can still be typed or pasted, so the text
        // is not sure to be a number.
        f.voix[i]->setInputMethodHints(Qt::ImhDigitsOnly);
        col->addWidget(f.voix[i]);
        voix->addLayout(col, 1);
    }
    d->corps()->addLayout(voix);
}

void pucesMajoriteDecision(FormulaireDecision &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    auto *puces = new QWidget(d);
    auto *flux = new ui::Flux(puces, 8);
    // A button group is exclusive by default, so choosing one majority clears the one before.
    f.majorite = new QButtonGroup(d);
    for (const auto &[code, libelle] : decisions::majorites()) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, puces);
        p->setCheckable(true);
        p->setChecked(code == QLatin1String("simple"));
        // The id is the size of codes before this code is appended, so the first chip gets 0 and
        // matches codes[0]. Appending first would give it 1, and saisie() would read the next
        // majority's code.
        f.majorite->addButton(p, int(f.codes.size()));
        f.codes << code;
        flux->addWidget(p);
    }
    d->corps()->addWidget(puces);
}

void rangeeReporteeDecision(FormulaireDecision &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    auto *rangee = new QHBoxLayout;
    rangee->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Décision reportée"), d), 1);
    f.reportee = new ui::Interrupteur(d);
    f.reportee->setObjectName(QStringLiteral("reportee"));
    f.reportee->setAccessibleName(QStringLiteral("Décision reportée"));
    rangee->addWidget(f.reportee);
    d->corps()->addLayout(rangee);
}

void noteEtResultatDecision(FormulaireDecision &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    f.note = d->ajouterChamp(QStringLiteral("Note (facultatif)"));
    f.note->setObjectName(QStringLiteral("note"));
    ui::bornerChamp(f.note, "note");
    f.resultat = ui::texte(ui::Role::Fort, QString(), d, theme::em());
    f.resultat->setObjectName(QStringLiteral("resultat"));
    d->corps()->addWidget(f.resultat);
}

// The result line follows the votes, the majority and the deferral as they
// change; Ctrl+Enter saves from any field.
void suivreResultatDecision(const FormulaireDecision &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    // f is captured by copy: the reference leads to a local of formulaireDecision, which is gone
    // when later signals arrive.
    const auto majResultat = [f]() {
        const decisions::Saisie s = f.saisie();
        const QString texte = decisions::texteResultat(s);
        f.resultat->setText(texte);
        // With no text the line is hidden, so it leaves no gap in the dialog.
        f.resultat->setVisible(!texte.isEmpty());
        ui::teinter(f.resultat, decisions::resultatSaisie(s) == QLatin1String("adoptee") ? theme::em() : theme::bord());
    };
    // The dialog is the context object of these connections, so they end with it and cannot reach
    // its deleted fields.
    for (QLineEdit *c : {f.voix[0], f.voix[1]})
        QObject::connect(c, &QLineEdit::textChanged, d, majResultat);
    QObject::connect(f.majorite, &QButtonGroup::idClicked, d, majResultat);
    QObject::connect(f.reportee, &QAbstractButton::toggled, d, majResultat);
    // No signal has fired yet, so the first state is set by hand. This reads the fields through
    // saisie(), so they must all exist by now.
    majResultat();
    for (QKeySequence k : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *s = new QShortcut(k, d);
        QObject::connect(s, &QShortcut::activated, d, &QDialog::accept);
    }
}

// The dialog of a new decision, or of the one replacing remplace.
FormulaireDecision formulaireDecision(QWidget *page, const Json &remplace)
{
    FormulaireDecision f;
    // Set before the fields are built, because champQuestionDecision reads it to fill in the
    // question.
    f.remplace = remplace;
    f.dialogue = new ui::DialogueSaisie(page,
        remplace.is_object() ? QStringLiteral("Remplacer la décision n° ") + json::valeurTexte(remplace, "numero")
                             : QStringLiteral("Nouvelle décision"),
        QString(), QStringLiteral("Enregistrer"));
    f.dialogue->setObjectName(QStringLiteral("DialogueDecision"));
    // The page's width less 40, held between 320 and 560: a page of 500 gives 460, one of 1200
    // gives 560 and one of 300 gives 320.
    f.dialogue->setMinimumWidth(std::min(560, std::max(320, page->width() - 40)));
    // The calls below set the order of the fields from top to bottom. suivreResultatDecision must
    // stay after them, since it connects to the fields and reads them at once.
    champQuestionDecision(f);
    rangeeVoixDecision(f);
    pucesMajoriteDecision(f);
    rangeeReporteeDecision(f);
    noteEtResultatDecision(f);
    suivreResultatDecision(f);
    f.question->setFocus();
    return f;
}

// One try of the decision's dialog: the row as typed refused, or written
// (a failure said in the register's own words).
QCoro::Task<std::optional<QString>> enregistrerDecision(decisions::Insertion ins)
{
    // A text returned is the reason for a refusal, and nullopt means the row was written. An entry
    // refused here ends the try before any write is started.
    if (!ins.refus.isEmpty())
        co_return ins.refus;
    try {
        const Json ligne = ins.ligne;
        // The closure carries its own copy of the row, so it does not lean on this coroutine's
        // variables.
        std::function<QCoro::Task<Json>()> ecriture = [ligne]() { return decisions::enregistrer(ligne); };
        auto t = Local::net<Json>(std::move(ecriture), kDelaiDecisions);
        co_await std::move(t);
    } catch (...) {
        // The exception goes no further: it becomes a text like any refusal, so the user can try
        // again from the same dialog. current_exception() must be called inside the handler, where
        // the exception is still being handled.
        co_return decisions::echecEnregistrement(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> DecisionsPage::nouvelle(Json remplace)
{
    // This method is public, so the right is checked here too and not only where the buttons are
    // made.
    if (!decisions::peutNoterDecision(org()))
        co_return;
    // The dialog can outlast the page's life during the wait below, so garde tells whether this
    // may still be used.
    QPointer<DecisionsPage> garde(this);
    const FormulaireDecision f = formulaireDecision(this, remplace);
    // One id per dialog: a retry after a lost answer finds the row it made.
    const QString id = horsligne::nouvelId();
    // Refused, the dialog stays open with what was typed and why.
    auto geste = ui::tenirOuvert(f.dialogue, [f, org = orgId(), id]() {
        // Runs at every try, so corrected fields are read afresh while the id stays the same. The
        // lambda captures the organisation's id and the form but not this, so a try does not
        // depend on the page.
        return enregistrerDecision(decisions::ligneDecision(org, f.saisie(), credits::aujourdhui(), id));
    });
    // The wait is on the left so that garde is tested after it. If the dialog was left without
    // saving there is nothing to announce, and if the page is gone there is nowhere to do it.
    if (!co_await std::move(geste) || !garde)
        co_return;
    appli::msg(this, QStringLiteral("Décision enregistrée."));
    // Reading the register again shows the new row in its place among the others, without any
    // insertion by hand.
    auto lecture = relire();
    co_await std::move(lecture);
}
