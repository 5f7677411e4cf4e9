#pragma once
// Dialogs and bottom sheets whose answer is awaited: the dialog is opened
// (window-modal) and the coroutine waits for it, so no nested event loop ever
// re-enters the sync timer or the store listeners.
//
//     QPointer<MaPage> garde(this);
//     const bool oui = co_await ui::confirmer(this, titre, texte, QStringLiteral("Supprimer"));
//     if (!garde || !oui) co_return;

#include "platform/ui/champ_borne.h"

#include <QDate>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <memory>
#include <string_view>
#include <type_traits>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ui {

// Opens d and completes when it is finished, with its result code;
// QDialog::Rejected when it is destroyed first (for instance with its page).
// The dialog is not deleted: it belongs to its parent, or to the caller.
// While it is open, the window behind it is dimmed (a Voile). Every dialog
// opened here is a framed dialog window of the window it was opened over
// (its transient parent: the active window when it has no parent), placed
// by placeDialogue() each time it is shown and each time the program
// resizes it, until the person moves it. A sheet (a popup) places itself.
QCoro::Task<int> attendre(QDialog *d);

// Where a dialog goes: the top-left corner of its frame, of size cadre,
// centred over the frame of the window it was opened over (fenetre), then
// moved inside ecran (the free area of that window's screen); larger than
// ecran, its top-left corner stays in it (its title bar within reach).
QPoint placeDialogue(const QRect &fenetre, const QSize &cadre, const QRect &ecran);

// The dimming laid over a window while a dialog or a sheet is open over it.
class Voile : public QWidget
{
    Q_OBJECT
public:
    explicit Voile(QWidget *fenetre);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
};

// A sheet at the bottom of the window: surface colour, rounded top corners,
// dismissed (rejected) by a click outside it or Escape. Its corners are cut
// by a mask, so they stay clear without a compositing window manager.
class FeuilleBas : public QDialog
{
    Q_OBJECT
public:
    explicit FeuilleBas(QWidget *parent);
    QVBoxLayout *contenu() const { return m_contenu; }
    static constexpr int rayon = 28;

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void placer();
    QVBoxLayout *m_contenu;
};

// A text field whose accessible name and placeholder are libelle; cache
// hides what is typed (passwords, codes). Give it a visible label with
// etiqueter() (a placeholder alone vanishes once the field is filled).
QLineEdit *champSaisie(const QString &libelle, QWidget *parent, bool cache = false);
// The visible label of champ (its accessible name), above it: it follows the
// field's visibility and gives it the focus on its mnemonic.
QLabel *etiqueter(QLineEdit *champ, QWidget *parent);
// A labelled field added to colonne (at position, or at its end): the
// label, then champSaisie(libelle).
QLineEdit *ajouterChampEtiquete(
    QBoxLayout *colonne, const QString &libelle, QWidget *parent, bool cache = false, int position = -1);
// Upper-cases what is typed into champ (codes printed in capitals).
void majusculesEnSaisie(QLineEdit *champ);
// Each word starts with a capital as a name is typed (after a space or a
// hyphen), as a phone keyboard would offer; the rest stays as typed.
void majusculesAuxMots(QLineEdit *champ);
// A button that shows or hides what the password fields hold (the
// "visibility" eye, crossed out while shown).
QToolButton *boutonOeil(QList<QLineEdit *> champs, QWidget *parent);

// The gesture a dialog makes while it stays open, for any dialog whose
// action may be refused by what it does (DialogueSaisie holds one; a dialog
// of its own layout makes one and calls prendre() from its accept()):
//
//     while (co_await t->action()) {           // false: cancelled
//         const QString motif = champ->text(); // read at each try
//         auto envoi = empilerOuRefus(operation(motif));
//         if (const std::optional<QString> refus = co_await std::move(envoi)) {
//             t->refuser(*refus);             // open, the sentence shown
//             continue;
//         }
//         t->terminer();                       // done: closed, accepted
//     }
//
// The first call of action() opens the dialog (as attendre()); each
// completes when the action passes the dialog's check (true) or the dialog
// is cancelled or destroyed (false: then neither the dialog nor its fields
// may be touched, it may be gone). Between an action and the next call,
// the dialog's buttons are off and its reject() does nothing: the gesture
// runs once at a time, and is not left half-way. tenirOuvert() runs this
// loop: no dialog writes it.
class TenueGeste : public QObject
{
    Q_OBJECT
public:
    // activer turns the dialog's buttons on and off; montrer says a
    // refusal where the dialog says its refusals.
    TenueGeste(QDialog *d, std::function<void(bool)> activer, std::function<void(const QString &)> montrer);
    QDialog *dialogue() const { return m_dialogue; }

    // From the dialog's accept(), once its check passed: true when the
    // accept became a gesture (the dialog stays open), false when the
    // dialog closes as any other.
    bool prendre();
    // From the dialog's reject(): true while a gesture runs (its outcome
    // is said first, the dialog stays).
    bool enCours() const { return m_enCours; }

    QCoro::Task<bool> action();
    // The gesture refused: its sentence where the dialog says refusals.
    void refuser(const QString &phrase);
    // The gesture done: the dialog closes, accepted.
    void terminer();

signals:
    // The action asked for a gesture (true), or the dialog ended (false).
    void issueAction(bool action);

private:
    QDialog *m_dialogue;
    std::function<void(bool)> m_activer;
    std::function<void(const QString &)> m_montrer;
    bool m_parAction = false;
    bool m_enCours = false;
    std::optional<QCoro::Task<int>> m_ouverture;
};

// The input and confirmation dialog: a title, an optional wrapped text, a body
// for the fields, then the cancel and action buttons. The action accepts the
// dialog, the cancel button (and Escape, unless ignored) rejects it; an empty
// cancel text leaves only the action (a notice). When first shown enabled,
// the first field of the body has the focus; shown again (after the PIN lock
// hid it), the focus stays where it was. Open it with attendre().
class DialogueSaisie : public QDialog
{
    Q_OBJECT
public:
    DialogueSaisie(QWidget *parent, const QString &titre, const QString &texte, const QString &action,
        const QString &annuler = QStringLiteral("Annuler"));

    QVBoxLayout *corps() const { return m_corps; }
    // Adds a labelled champSaisie(libelle, cache) to the body.
    QLineEdit *ajouterChamp(const QString &libelle, bool cache = false);
    QPushButton *boutonAction() const { return m_action; }
    // Null when the dialog was made without a cancel button.
    QPushButton *boutonAnnuler() const { return m_annuler; }

    // Paints the action in the losses colour (a destructive action).
    void definirDanger(bool oui);
    // A dialog whose loss would break a flow half-way is closed only by its buttons.
    void ignorerEchap(bool oui) { m_sansEchap = oui; }
    // Checked before the action closes the dialog: a refusal is shown at the
    // foot of the body ("erreurSaisie", a line kept for it from the start)
    // and the dialog stays open with what was typed. A check added after
    // another runs after it (the first refusal is said): a page's own rule
    // adds to the reading of a field, never replaces it.
    void definirVerification(std::function<std::optional<QString>()> verifier);
    // The refusal's line (empty before the first refusal), null without a
    // check.
    QLabel *erreur() const { return m_erreur; }
    // Shows texte where a refusal goes (a dialog reopened says why).
    void montrerErreur(const QString &texte);

    // The gesture made while the dialog stays open: every refusal (a
    // length, an amount, a rule of the queue or of the server) is said in
    // the refusal's line and the dialog keeps what was typed. Dialogs go
    // through tenirOuvert() below, which runs the loop of TenueGeste once
    // for all. tenue() is the gesture the dialog holds (its refusal's line
    // kept from then on); the four below are its own, said in that line.
    TenueGeste *tenue();
    QCoro::Task<bool> action();
    void refuser(const QString &phrase);
    void terminer();
    bool gesteEnCours() const;

public slots:
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QLabel *ligneErreur();

    QVBoxLayout *m_corps;
    QPushButton *m_action;
    QPushButton *m_annuler;
    bool m_sansEchap = false;
    bool m_focusPlace = false;
    bool m_danger = false;
    std::function<std::optional<QString>()> m_verifier;
    QLabel *m_erreur = nullptr;
    TenueGeste *m_tenue;
};

// One try of the gesture a dialog holds open: it reads what is typed, then
// queues, calls or writes. Nothing once done; else the refusal's sentence
// (an empty one: nothing to say, the dialog as it was, for another try).
// Made by a plain lambda that reads the fields and returns the task of a
// coroutine taking values (a lambda that is itself a coroutine would keep
// its captures only until its first suspension).
using EssaiGeste = std::function<QCoro::Task<std::optional<QString>>()>;

// The gesture made with d open, instead of attendre(): each action that
// passes d's check runs essai; a refusal is said in d's refusal's line, d
// stays open with every field as typed, and the next action tries again.
// True once a try is done (d closed, accepted); false when d is cancelled or
// destroyed, when the widget it was opened over went, or when tenir (when
// given) says, at an action, that the gesture has no reason to go on (d
// then closes, nothing tried). d is deleted later in every case.
//
//     auto *d = new ui::DialogueSaisie(this, titre, texte, QStringLiteral("Enregistrer"));
//     QLineEdit *motif = d->ajouterChamp(QStringLiteral("Motif"));
//     auto geste = ui::tenirOuvert(d, [this, motif]() { return empilerOuRefus(operation(motif->text())); });
//     if (!co_await std::move(geste) || !garde)
//         co_return;
QCoro::Task<bool> tenirOuvert(DialogueSaisie *d, EssaiGeste essai, std::function<bool()> tenir = {});
// The same for a dialog of its own layout, through the gesture it holds.
QCoro::Task<bool> tenirOuvert(TenueGeste *t, EssaiGeste essai, std::function<bool()> tenir = {});

// A try whose gesture yields a value (the operation queued, the receipt to
// print, what was typed): the value once done, else the refusal's sentence
// (RefusGeste; an empty one: nothing to say, for another try).
struct RefusGeste
{
    QString phrase;
};
template<typename T> struct IssueGeste
{
    IssueGeste(T v) : valeur(std::move(v)) {}
    IssueGeste(RefusGeste r) : refus(std::move(r.phrase)) {}
    std::optional<T> valeur;
    QString refus;
};

namespace detail {
template<typename Tache> struct ValeurGeste;
template<typename T> struct ValeurGeste<QCoro::Task<IssueGeste<T>>>
{
    using type = T;
};
template<typename F> using ValeurEssai = typename ValeurGeste<std::invoke_result_t<F &>>::type;

template<typename T>
QCoro::Task<std::optional<QString>> retenirValeur(
    QCoro::Task<IssueGeste<T>> essai, std::shared_ptr<std::optional<T>> valeur)
{
    IssueGeste<T> issue = co_await std::move(essai);
    if (!issue.valeur)
        co_return std::move(issue.refus);
    *valeur = std::move(issue.valeur);
    co_return std::nullopt;
}
} // namespace detail

// The try of a dialog whose gesture its caller makes: what was typed, read
// while the dialog is open, handed back as the dialog closes.
//
//     auto geste = ui::tenirOuvert(d, [champ]() { return ui::valeurLue(champ->text()); });
//     const std::optional<QString> saisi = co_await std::move(geste); // none: cancelled
template<typename T> QCoro::Task<IssueGeste<T>> valeurLue(T valeur)
{
    co_return IssueGeste<T>(std::move(valeur));
}

// tenirOuvert() handing back what the try that went through yielded; none
// when the dialog ended without one (cancelled, destroyed, its window gone).
// The value is what the gesture did, read while the dialog was open: the
// caller never reads the dialog's fields once it is closed.
//
//     auto geste = ui::tenirOuvert(d, [this, champ]() { return rembourser(champ->text()); });
//     const std::optional<Remboursement> fait = co_await std::move(geste);
//     if (fait && garde)
//         imprimer(*fait);
template<typename Dialogue, typename F>
requires requires
{
    typename detail::ValeurEssai<F>;
}
QCoro::Task<std::optional<detail::ValeurEssai<F>>> tenirOuvert(Dialogue *d, F essai, std::function<bool()> tenir = {})
{
    using T = detail::ValeurEssai<F>;
    auto valeur = std::make_shared<std::optional<T>>();
    EssaiGeste chaqueEssai = [essai = std::move(essai), valeur]() mutable {
        return detail::retenirValeur<T>(essai(), valeur);
    };
    auto geste = tenirOuvert(d, std::move(chaqueEssai), std::move(tenir));
    if (!co_await std::move(geste))
        co_return std::nullopt;
    co_return std::move(*valeur);
}

// A confirmation dialog: title, text, "Annuler" and the action; true when
// the action is chosen. danger paints the action in the losses colour.
QCoro::Task<bool> confirmer(QWidget *parent, QString titre, QString texte, QString action, bool danger = false);

// A day between premier and dernier, typed into a date field (ChampDate,
// "saisieDate") or picked in the calendar under it ("calendrier"), the two
// kept in step; it opens on initiale (today when none), kept inside the
// range. A typed text that is no day of the range stays as typed with why,
// and "Choisir", Enter or a program's click choose nothing while it stands.
// None when the user cancels. The dialog's object name is "dialogueDate".
// Every date chosen in a dialog goes through it.
QCoro::Task<std::optional<QDate>> choisirDate(
    QWidget *parent, QString titre, QDate premier, QDate dernier, QDate initiale);

} // namespace ui
