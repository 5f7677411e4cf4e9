#pragma once
// The PIN lock screen and the guard that lays it over the application while
// the lock is on and someone is signed in.

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The full-screen keypad: 4 dots, keys 1-9, then 0 under 8 and erase, and
// the forgotten-code button. Digit and Backspace keys of the keyboard work
// as the keypad's.
class EcranVerrou : public QWidget
{
    Q_OBJECT
public:
    explicit EcranVerrou(QWidget *parent = nullptr);
    void chiffre(int c);
    void effacer();
    void codeOublie();
    QString saisie() const { return m_saisie; }
    QString message() const { return m_message; }
    QPushButton *touche(int chiffre) const { return m_touches[chiffre]; }
    QPushButton *toucheEffacer() const { return m_effacer; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool focusNextPrevChild(bool suivant) override;

private:
    void actualiser();
    QString m_saisie;
    QString m_message;
    QList<QLabel *> m_points;
    QLabel *m_ligneMessage;
    QPushButton *m_touches[10];
    QPushButton *m_effacer;
};

// Wraps the application's content. Follows the window's activity (inactive
// or minimised counts as "in the background") and the lock state, and shows
// the lock screen over the content, which stays alive underneath but takes
// no focus, key or click while locked. The dialogs and sheets open over the
// window (and their dimming) are hidden while locked, those opened meanwhile
// as well: none shows over the lock or keeps the keyboard and the mouse from
// it. Unlocked, they come back as they were, and the focus where it was.
class GardeVerrou : public QWidget
{
    Q_OBJECT
public:
    explicit GardeVerrou(QWidget *contenu, QWidget *parent = nullptr);
    ~GardeVerrou() override;

    // How the guard learns whether someone is signed in, and how the
    // forgotten-code button signs out; set by the application shell. Without
    // them nobody counts as signed in.
    static void definirSession(std::function<bool()> aUneSession, std::function<void()> seDeconnecter);
    static void deconnecter();

    EcranVerrou *ecran() const { return m_ecran; }
    QWidget *contenu() const { return m_contenu; }

public slots:
    // Shows or removes the lock screen; called on every change of the lock
    // state, and by the shell on every change of the session.
    void actualiser();
    // A change of the application's state (connected to the application).
    void etatApplication(Qt::ApplicationState etat);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void verrouiller();
    void deverrouiller();
    // Whether w is a window the lock must take over: one of this window's
    // dialogs, or any window that holds the input of the whole application.
    bool aRetenir(const QWidget *w) const;
    // Hides w until the unlock (menus and lists are closed). With
    // garderFocus, its focus comes back with it; a dialog first shown under
    // the lock places its focus itself when shown again.
    void retenir(QWidget *w, bool garderFocus);

    struct Retenu
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> focus;
        QMetaObject::Connection fin;
        // The cursor and the selection of the focused field: a dialog shown
        // again gives its field a focus that selects all its text, which
        // the next key would replace.
        int curseur = -1;
        int debutSelection = -1;
        int longueurSelection = 0;
    };
    QWidget *m_contenu;
    QPointer<EcranVerrou> m_ecran;
    QList<Retenu> m_retenus;
    QPointer<QWidget> m_focusContenu;
    QPointer<QWidget> m_fenetreActive;
    bool m_actif = true;
    static inline std::function<bool()> s_session;
    static inline std::function<void()> s_deconnexion;
};
