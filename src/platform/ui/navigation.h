#pragma once
// Pages and the navigation stack. A page is pushed over the current one and
// closes with a result that the pusher awaits:
//
//     QPointer<MaPage> garde(this);
//     const QVariant r = co_await Navigateur::de(this)->pousser(new AutrePage);
//     if (!garde) co_return;          // this page closed meanwhile
//     if (r.toBool()) recharger();
//
// The entering page slides in from the right while fading in, the covered
// one slides a little to the left; with the animations preference off pages
// change at once. Escape, Alt+Left and the mouse's back button close the
// current page, as its back button does.

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace ui {

class Navigateur;

class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget *parent = nullptr);
    // Closes the page with a result (an invalid QVariant for "no result").
    // Ignored for the root page of a navigator and for a page already closing.
    void fermer(const QVariant &resultat = {});
    // The user asks to leave (back button, Escape, Alt+Left, the mouse's
    // back button): closes without a result, once the person agreed to lose
    // what was typed when saisieEnCours() says the page holds some.
    virtual void retourDemande();
    // Whether leaving now would lose what the person typed (a form filled
    // in and not recorded yet); the page that holds entries says so, and
    // leaving asks first. False by default.
    virtual bool saisieEnCours() const { return false; }
    // The question leaving a page with entries asks ("dialogueAbandon").
    struct QuestionSortie
    {
        QString titre = QStringLiteral("Quitter sans enregistrer ?");
        QString texte = QStringLiteral("Ce que tu as saisi sera perdu.");
        QString action = QStringLiteral("Quitter");
    };
    virtual QuestionSortie questionSortie() const { return {}; }
    // Whether what the page holds may be dropped (leaving it, closing the
    // window): true at once without entries, else once the person chose
    // to leave; false too while the question is already open.
    QCoro::Task<bool> abandonAccepte();
    Navigateur *navigateur() const;
    // Rebuild the parts that read palette colours; called after a theme change.
    virtual void reconstruire() {}
    // The field that takes the keyboard when the page opens (its first entry),
    // so that what is typed at once is not lost and a first Tab does not land
    // on the back arrow; the page itself when none is set.
    void definirFocusInitial(QWidget *champ) { m_focusInitial = champ; }
    // Gives the keyboard to the field it had when covered, else to the
    // initial field, else to the page.
    void prendreFocus();

signals:
    void fermee(const QVariant &resultat);

private:
    friend class Navigateur;
    QCoro::Task<> quitterApresQuestion();
    bool m_fermeture = false;
    bool m_question = false;
    QPointer<QWidget> m_focusInitial;
    QPointer<QWidget> m_focusRetour;
};

class Navigateur : public QWidget
{
    Q_OBJECT
public:
    explicit Navigateur(QWidget *parent = nullptr);
    ~Navigateur() override;
    // The bottom page, never closed by the stack; best made with the
    // navigator as its parent.
    void definirRacine(Page *page);
    // Pushes page (the navigator takes it) without waiting for it.
    void empiler(Page *page);
    // Pushes page and completes when it closes, with its result; an invalid
    // QVariant when it closes without one or dies with the navigator.
    QCoro::Task<QVariant> pousser(Page *page);
    Page *courante() const;
    int profondeur() const { return int(m_pile.size()); }
    // Closes the current page as its back button would; false on the root.
    bool retour();
    // The navigator that holds w (nearest one up its parents), or null.
    static Navigateur *de(const QWidget *w);

signals:
    void pileChangee();

protected:
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    friend class Page;
    void retirer(Page *page, const QVariant &resultat);
    void finirTransition();

    QList<QPointer<Page>> m_pile;
    QPointer<QVariantAnimation> m_transition;
};

} // namespace ui
