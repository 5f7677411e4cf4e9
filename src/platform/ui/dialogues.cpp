#include "platform/ui/dialogues.h"

#include "base/horloge.h"
#include "platform/ui/attente.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace ui {

QPoint placeDialogue(const QRect &fenetre, const QSize &cadre, const QRect &ecran)
{
    QPoint p(
        fenetre.x() + (fenetre.width() - cadre.width()) / 2, fenetre.y() + (fenetre.height() - cadre.height()) / 2);
    if (ecran.isEmpty())
        return p;
    p.setX(std::max(ecran.left(), std::min(p.x(), ecran.right() + 1 - cadre.width())));
    p.setY(std::max(ecran.top(), std::min(p.y(), ecran.bottom() + 1 - cadre.height())));
    return p;
}

namespace {

// Keeps a dialog over the window it was opened from: placed when shown
// (again, after the lock hid it), again when resized (a form grown to its
// fields once shown, a refusal's line), and again once the window manager
// has put its frame around it, until the person moves it.
class Placement : public QObject
{
public:
    explicit Placement(QDialog *d) : QObject(d), m_d(d)
    {
        setObjectName(QStringLiteral("placementDialogue"));
        // Without a parent: the window active when it was asked for (once
        // open, the dialog itself is the active one).
        if (!d->parentWidget() && QApplication::activeWindow() != d)
            m_active = QApplication::activeWindow();
        d->installEventFilter(this);
    }

    void placer()
    {
        QWidget *fenetre = m_d->parentWidget() ? m_d->parentWidget()->window() : m_active.data();
        if (!fenetre || m_deplaceParLaPersonne)
            return;
        // Before the window is mapped (the show event comes first): the
        // window manager reads it then.
        QWindow *w = m_d->windowHandle();
        if (w && fenetre->windowHandle())
            w->setTransientParent(fenetre->windowHandle());
        const QScreen *ecran = fenetre->screen();
        const QRect zone = ecran ? ecran->availableGeometry() : QRect();
        // The frame is the window manager's: until it has put it around the
        // dialog (after the dialog is mapped), none is known, and a client
        // placed where its frame should start ends up a title bar lower than
        // centred. The frame of the window below stands in for it until
        // then (same manager, same title bar); the dialog is placed again
        // once its own is known.
        m_marges = w ? w->frameMargins() : QMargins();
        QMargins marges = m_marges;
        if (marges.isNull() && fenetre->windowHandle())
            marges = fenetre->windowHandle()->frameMargins();
        m_place = placeDialogue(fenetre->frameGeometry(), m_d->size().grownBy(marges), zone);
        // The client's corner is set, inside the frame: move() would place
        // the frame the widget last knew of, which may lag the window
        // manager's. Its size is the program's still (not marked as set
        // by hand: shown again, it takes its layout's size).
        const bool taille = m_d->testAttribute(Qt::WA_Resized);
        m_d->setGeometry(QRect(m_place + QPoint(marges.left(), marges.top()), m_d->size()));
        m_d->setAttribute(Qt::WA_Resized, taille);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_d) {
            // Mapped, framed: placed again if its frame is not the one it
            // was placed with.
            if (e->type() == QEvent::Expose && o == m_d->windowHandle() && m_d->isVisible() && cadreChange())
                placer();
            return false;
        }
        switch (e->type()) {
        case QEvent::Show:
            if (!e->spontaneous()) {
                if (QWindow *w = m_d->windowHandle())
                    w->installEventFilter(this);
                placer();
                // Once shown, its size is settled (and the window system
                // may have chosen another parent): placed again then.
                QMetaObject::invokeMethod(this, &Placement::placer, Qt::QueuedConnection);
            }
            break;
        case QEvent::Resize:
            // Grown to its fields or a refusal's line (the window system
            // reports the program's resizes as its own).
            if (m_d->isVisible())
                placer();
            break;
        case QEvent::Move:
            if (!e->spontaneous() || !m_d->isVisible())
                break;
            // The window manager's own moves (its frame put around) place
            // it again with that frame; a drag elsewhere is the person's.
            if (cadreChange())
                placer();
            else if ((m_d->pos() - m_place).manhattanLength() > 48)
                m_deplaceParLaPersonne = true;
            break;
        default: break;
        }
        return false;
    }

private:
    // Whether the window manager's frame differs from the one the dialog
    // was last placed with.
    bool cadreChange() const
    {
        const QWindow *w = m_d->windowHandle();
        return w && w->frameMargins() != m_marges;
    }

    QDialog *m_d;
    QPointer<QWidget> m_active;
    QPoint m_place;
    // The frame known when it was last placed (none before it is mapped).
    QMargins m_marges;
    bool m_deplaceParLaPersonne = false;
};

// What a dialog needs before it opens: the flags of a framed dialog window
// (a dialog reparented without its flags would open as a bare child, or
// unframed in the screen's corner), and its placement, which gives its
// window the window it was opened over as transient parent (else the
// window manager places it anywhere, undecorated by some).
void preparer(QDialog *d)
{
    // A sheet or a menu places itself, frameless on purpose.
    if (d->windowType() == Qt::Popup)
        return;
    if (d->windowType() != Qt::Dialog && d->windowType() != Qt::Sheet)
        d->setWindowFlags((d->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // (Found by its name: a class without its own meta-object would match
    // any child.)
    if (!d->findChild<QObject *>(QStringLiteral("placementDialogue"), Qt::FindDirectChildrenOnly))
        new Placement(d);
}

} // namespace

QCoro::Task<int> attendre(QDialog *d)
{
    preparer(d);
    QWidget *fenetre = d->parentWidget() ? d->parentWidget()->window() : nullptr;
    QPointer<Voile> voile = fenetre ? new Voile(fenetre) : nullptr;
    // The keyboard goes back to what opened the dialog, not to the first
    // control of the window (the back arrow, where Space leaves the page).
    QPointer<QWidget> avant = QApplication::focusWidget();
    d->open();
    const std::optional<QVariant> r = co_await detail::attendreFin(d, &QDialog::finished);
    delete voile.data();
    if (avant && avant->isVisible() && avant->isEnabled())
        avant->setFocus(Qt::OtherFocusReason);
    co_return r ? r->toInt() : int(QDialog::Rejected);
}

Voile::Voile(QWidget *fenetre) : QWidget(fenetre)
{
    setObjectName(QStringLiteral("voile"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    fenetre->installEventFilter(this);
    setGeometry(fenetre->rect());
    show();
    raise();
}

bool Voile::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(o, e);
}

void Voile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, theme::pal.estSombre() ? 140 : 96));
}

FeuilleBas::FeuilleBas(QWidget *parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    m_contenu = new QVBoxLayout(this);
    m_contenu->setContentsMargins(24, 28, 24, 24);
    m_contenu->setSpacing(8);
}

void FeuilleBas::placer()
{
    QWidget *fenetre = parentWidget() ? parentWidget()->window() : nullptr;
    if (!fenetre)
        return;
    const QRect zone = fenetre->geometry();
    const int largeur = std::min(zone.width(), 640);
    const int hauteur = std::min(sizeHint().height(), zone.height() * 9 / 10);
    setGeometry(zone.x() + (zone.width() - largeur) / 2, zone.bottom() - hauteur + 1, largeur, hauteur);
}

void FeuilleBas::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    placer();
}

namespace {
// The sheet's outline: rounded top corners, square bottom.
QPainterPath contourFeuille(const QRectF &r)
{
    QPainterPath chemin;
    chemin.addRoundedRect(r.adjusted(0, 0, 0, FeuilleBas::rayon), FeuilleBas::rayon, FeuilleBas::rayon);
    QPainterPath cadre;
    cadre.addRect(r);
    return chemin.intersected(cadre);
}
} // namespace

void FeuilleBas::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    setMask(QRegion(contourFeuille(rect()).toFillPolygon().toPolygon()));
}

void FeuilleBas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QPainterPath chemin = contourFeuille(r);
    p.fillPath(chemin, theme::beige());
    // The grip of a sheet.
    p.setBrush(theme::couleurBordure());
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(r.center().x() - 16, 10, 32, 4), 2, 2);
}

QLineEdit *champSaisie(const QString &libelle, QWidget *parent, bool cache)
{
    auto *c = new QLineEdit(parent);
    c->setPlaceholderText(libelle);
    c->setAccessibleName(libelle);
    if (cache)
        c->setEchoMode(QLineEdit::Password);
    return c;
}

namespace {

// A field's label: shown and hidden with its field.
class Etiquette : public QLabel
{
public:
    Etiquette(QLineEdit *champ, QWidget *parent) : QLabel(champ->accessibleName(), parent), m_champ(champ)
    {
        setProperty("role", QStringLiteral("etiquette"));
        setObjectName(QStringLiteral("etiquette"));
        setWordWrap(true);
        setBuddy(champ);
        setVisible(!champ->isHidden());
        champ->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_champ && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
            setVisible(e->type() == QEvent::ShowToParent);
        return QLabel::eventFilter(o, e);
    }

private:
    QLineEdit *m_champ;
};

} // namespace

QLabel *etiqueter(QLineEdit *champ, QWidget *parent)
{
    return new Etiquette(champ, parent);
}

QLineEdit *ajouterChampEtiquete(QBoxLayout *colonne, const QString &libelle, QWidget *parent, bool cache, int position)
{
    QLineEdit *c = champSaisie(libelle, parent, cache);
    auto *groupe = new QVBoxLayout;
    groupe->setSpacing(4);
    groupe->addWidget(etiqueter(c, parent));
    groupe->addWidget(c);
    colonne->insertLayout(position, groupe);
    return c;
}

void majusculesAuxMots(QLineEdit *champ)
{
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString &t) {
        QString u = t;
        for (int i = 0; i < u.size(); ++i)
            if ((i == 0 || u[i - 1].isSpace() || u[i - 1] == QLatin1Char('-')) && u[i].isLower())
                u[i] = u[i].toUpper();
        if (u != t) {
            const int pos = champ->cursorPosition();
            champ->setText(u);
            champ->setCursorPosition(pos);
        }
    });
}

void majusculesEnSaisie(QLineEdit *champ)
{
    // What the user types, the cursor left where it was; a text set by the
    // program stays as given.
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString &texte) {
        const QString haut = texte.toUpper();
        if (haut == texte)
            return;
        const int curseur = champ->cursorPosition();
        champ->setText(haut);
        champ->setCursorPosition(curseur);
    });
}

QToolButton *boutonOeil(QList<QLineEdit *> champs, QWidget *parent)
{
    auto *oeil = new QToolButton(parent);
    oeil->setObjectName(QStringLiteral("oeil"));
    oeil->setCheckable(true);
    oeil->setAutoRaise(true);
    const auto montrer = [oeil, champs](bool visibles) {
        for (QLineEdit *c : champs)
            c->setEchoMode(visibles ? QLineEdit::Normal : QLineEdit::Password);
        // An open eye while hidden, a crossed-out one while shown.
        oeil->setIcon(icone(visibles ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), theme::gris()));
        oeil->setToolTip(visibles ? QStringLiteral("Masquer") : QStringLiteral("Afficher"));
        oeil->setAccessibleName(oeil->toolTip());
    };
    montrer(false);
    QObject::connect(oeil, &QToolButton::toggled, oeil, montrer);
    return oeil;
}

DialogueSaisie::DialogueSaisie(
    QWidget *parent, const QString &titre, const QString &texte, const QString &action, const QString &annuler)
    : QDialog(parent)
{
    setWindowTitle(titre);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 12);
    colonne->setSpacing(12);
    auto *t = new QLabel(titre, this);
    t->setProperty("role", QStringLiteral("titre"));
    t->setWordWrap(true);
    colonne->addWidget(t);
    if (!texte.isEmpty()) {
        auto *l = new QLabel(texte, this);
        l->setWordWrap(true);
        colonne->addWidget(l);
    }
    m_corps = new QVBoxLayout;
    m_corps->setSpacing(10);
    colonne->addLayout(m_corps);
    auto *boutons = new QDialogButtonBox(this);
    m_annuler = nullptr;
    if (!annuler.isEmpty()) {
        m_annuler = boutons->addButton(annuler, QDialogButtonBox::RejectRole);
        definirPropriete(m_annuler, "classe", QStringLiteral("texte"));
    }
    m_action = boutons->addButton(action, QDialogButtonBox::AcceptRole);
    definirPropriete(m_action, "classe", QStringLiteral("texte"));
    // Enter in any field is the action.
    m_action->setDefault(true);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonne->addWidget(boutons);
    setMinimumWidth(320);
    m_tenue = new TenueGeste(
        this,
        [this](bool oui) {
            m_action->setEnabled(oui);
            if (m_annuler)
                m_annuler->setEnabled(oui);
        },
        [this](const QString &phrase) { montrerErreur(phrase); });
}

void DialogueSaisie::definirVerification(std::function<std::optional<QString>()> verifier)
{
    // Added to what was set before (a builder's reading of its amount, then
    // the page's own rule): a check is never lost by adding another.
    if (m_verifier && verifier)
        m_verifier = [avant = std::move(m_verifier), apres = std::move(verifier)]() -> std::optional<QString> {
            if (std::optional<QString> refus = avant())
                return refus;
            return apres();
        };
    else if (verifier)
        m_verifier = std::move(verifier);
    // The refusal's line is kept from the start, empty: when a refusal
    // comes, the dialog neither grows under the pointer nor moves its
    // buttons.
    ligneErreur();
}

QLabel *DialogueSaisie::ligneErreur()
{
    if (!m_erreur) {
        m_erreur = new QLabel(this);
        m_erreur->setObjectName(QStringLiteral("erreurSaisie"));
        m_erreur->setTextFormat(Qt::PlainText);
        m_erreur->setWordWrap(true);
        m_erreur->setMinimumHeight(m_erreur->fontMetrics().lineSpacing());
        teinter(m_erreur, theme::bord());
        m_corps->addWidget(m_erreur);
    }
    return m_erreur;
}

void DialogueSaisie::accept()
{
    if (m_tenue->enCours())
        return;
    if (m_verifier)
        if (const std::optional<QString> refus = m_verifier()) {
            montrerErreur(*refus);
            return;
        }
    if (m_tenue->prendre())
        return;
    QDialog::accept();
}

void DialogueSaisie::reject()
{
    // A gesture under way ends first: its outcome is said here.
    if (m_tenue->enCours())
        return;
    QDialog::reject();
}

TenueGeste *DialogueSaisie::tenue()
{
    ligneErreur();
    return m_tenue;
}

QCoro::Task<bool> DialogueSaisie::action()
{
    return tenue()->action();
}

void DialogueSaisie::refuser(const QString &phrase)
{
    m_tenue->refuser(phrase);
}

void DialogueSaisie::terminer()
{
    m_tenue->terminer();
}

bool DialogueSaisie::gesteEnCours() const
{
    return m_tenue->enCours();
}

TenueGeste::TenueGeste(QDialog *d, std::function<void(bool)> activer, std::function<void(const QString &)> montrer)
    : QObject(d), m_dialogue(d), m_activer(std::move(activer)), m_montrer(std::move(montrer))
{}

bool TenueGeste::prendre()
{
    if (!m_parAction)
        return false;
    if (m_enCours)
        return true;
    // The gesture runs with the dialog open: one at a time.
    m_enCours = true;
    m_activer(false);
    emit issueAction(true);
    return true;
}

QCoro::Task<bool> TenueGeste::action()
{
    if (!m_parAction) {
        m_parAction = true;
        connect(m_dialogue, &QDialog::finished, this, [this]() { emit issueAction(false); });
        m_ouverture.emplace(attendre(m_dialogue));
    } else if (m_enCours) {
        m_enCours = false;
        m_activer(true);
    }
    const std::optional<QVariant> issue = co_await detail::attendreFin(this, &TenueGeste::issueAction);
    co_return issue && issue->toBool();
}

void TenueGeste::refuser(const QString &phrase)
{
    m_montrer(phrase);
}

void TenueGeste::terminer()
{
    m_enCours = false;
    m_activer(true);
    m_dialogue->done(QDialog::Accepted);
}

QCoro::Task<bool> tenirOuvert(DialogueSaisie *d, EssaiGeste essai, std::function<bool()> tenir)
{
    return tenirOuvert(d->tenue(), std::move(essai), std::move(tenir));
}

QCoro::Task<bool> tenirOuvert(TenueGeste *t, EssaiGeste essai, std::function<bool()> tenir)
{
    const QPointer<TenueGeste> tenue(t);
    const QPointer<QDialog> dialogue(t->dialogue());
    QDialog *d = t->dialogue();
    // The widget it was opened over: gone, nothing of the gesture may touch it.
    const QPointer<QWidget> dessous(d->parentWidget());
    const bool avecDessous = dessous;
    const auto present = [&]() { return dialogue && (!avecDessous || dessous); };
    bool fait = false;
    std::exception_ptr echec;
    for (;;) {
        auto action = tenue->action();
        if (!co_await std::move(action) || !present() || !tenue || (tenir && !tenir()))
            break;
        std::optional<QString> refus;
        try {
            auto t = essai();
            refus = co_await std::move(t);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec || !present() || !tenue)
            break;
        if (!refus) {
            fait = true;
            break;
        }
        if (!refus->isEmpty())
            tenue->refuser(*refus);
    }
    if (dialogue) {
        if (fait && tenue)
            tenue->terminer();
        dialogue->deleteLater();
    }
    // A try that failed instead of giving its refusal: the dialog is gone
    // first, the failure goes to whoever awaits the gesture.
    if (echec)
        std::rethrow_exception(echec);
    co_return fait;
}

void DialogueSaisie::montrerErreur(const QString &texte)
{
    QLabel *l = ligneErreur();
    l->setText(texte);
    l->show();
    // A sentence longer than the line kept for it: the dialog grows down,
    // its fields keep their height.
    if (isVisible() && layout()) {
        layout()->activate();
        const int haut =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
        if (haut > height())
            resize(width(), haut);
    }
}

QLineEdit *DialogueSaisie::ajouterChamp(const QString &libelle, bool cache)
{
    return ajouterChampEtiquete(m_corps, libelle, this, cache);
}

void DialogueSaisie::definirDanger(bool oui)
{
    definirPropriete(m_action, "danger", oui);
    // A destructive action is never what Enter does: Enter keeps what is
    // there, the action takes its own click (or Tab then Space).
    if (!m_annuler)
        return;
    m_danger = oui;
    m_action->setDefault(!oui);
    m_action->setAutoDefault(!oui);
    m_annuler->setDefault(oui);
}

void DialogueSaisie::keyPressEvent(QKeyEvent *e)
{
    if (m_sansEchap && (e->key() == Qt::Key_Escape || e->matches(QKeySequence::Cancel)))
        return;
    QDialog::keyPressEvent(e);
}

void DialogueSaisie::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous() || m_focusPlace)
        return;
    // The refusal's line at the foot of the body, under fields added after
    // the check was set.
    if (m_erreur && m_corps->indexOf(m_erreur) != m_corps->count() - 1) {
        m_corps->removeWidget(m_erreur);
        m_corps->addWidget(m_erreur);
    }
    // The first field in tab order, not a button: typing goes straight into it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!qobject_cast<QAbstractButton *>(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            m_focusPlace = true;
            break;
        }
    }
    // A dialog of choices (buttons in its body) starts on the first choice.
    if (!m_focusPlace) {
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (w != m_action && w != m_annuler && qobject_cast<QAbstractButton *>(w)
                && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
                w->setFocus(Qt::TabFocusReason);
                m_focusPlace = true;
                break;
            }
        }
    }
    // Without a field, the keyboard starts on the safe button.
    if (!m_focusPlace && m_danger && m_annuler) {
        m_annuler->setFocus(Qt::TabFocusReason);
        m_focusPlace = true;
    }
}

QCoro::Task<bool> confirmer(QWidget *parent, QString titre, QString texte, QString action, bool danger)
{
    auto *d = new DialogueSaisie(parent, titre, texte, action);
    d->definirDanger(danger);
    QPointer<QDialog> garde(d);
    const int r = co_await attendre(d);
    if (garde)
        garde->deleteLater();
    co_return r == QDialog::Accepted;
}

namespace {

// The date dialog's action takes only a day its field holds, what is being
// typed read first: over a refused text it stays open, the field saying why
// under it, whatever asked for it (the button, Enter on the calendar, a
// program's click).
class DialogueDate : public DialogueSaisie
{
public:
    DialogueDate(QWidget *parent, const QString &titre)
        : DialogueSaisie(parent, titre, QString(), QStringLiteral("Choisir"))
    {}
    ChampDate *champ = nullptr;

    void accept() override
    {
        if (champ && !champ->jour()) {
            champ->setFocus(Qt::OtherFocusReason);
            return;
        }
        DialogueSaisie::accept();
    }
};

// What is typed while the calendar has the keyboard goes to the field: a
// date typed anywhere in the dialog is read as one (the calendar would
// drop it, and Enter would then choose the day it shows).
class SaisieVersChamp : public QObject
{
public:
    SaisieVersChamp(ChampDate *champ, QObject *parent) : QObject(parent), m_champ(champ) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || !m_champ)
            return QObject::eventFilter(o, e);
        auto *k = static_cast<QKeyEvent *>(e);
        const bool modificateur = k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (modificateur || k->text().size() != 1 || !k->text().front().isPrint() || k->text().front().isSpace())
            return QObject::eventFilter(o, e);
        m_champ->setFocus(Qt::OtherFocusReason);
        QKeyEvent copie(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
        QApplication::sendEvent(m_champ, &copie);
        return true;
    }

private:
    QPointer<ChampDate> m_champ;
};

} // namespace

QCoro::Task<std::optional<QDate>> choisirDate(
    QWidget *parent, QString titre, QDate premier, QDate dernier, QDate initiale)
{
    auto *d = new DialogueDate(parent, titre);
    d->setObjectName(QStringLiteral("dialogueDate"));
    const QDate depart = qBound(premier, initiale.isValid() ? initiale : Horloge::aujourdhui(), dernier);
    // The day can be typed, read as in every date field of the program: a
    // text that is no day of the range stays as typed, framed red, with why
    // under it, and nothing is chosen until a day is.
    auto *champ = new ChampDate(d);
    d->champ = champ;
    champ->setObjectName(QStringLiteral("saisieDate"));
    champ->setAccessibleName(QStringLiteral("Date (jj/mm/aaaa)"));
    // The calendar is right under it: no second one behind an arrow.
    champ->setCalendarPopup(false);
    champ->setButtonSymbols(QAbstractSpinBox::NoButtons);
    champ->setDateRange(premier, dernier);
    champ->setDate(depart);
    auto *etiquette = new QLabel(champ->accessibleName(), d);
    etiquette->setBuddy(champ);
    d->corps()->addWidget(etiquette);
    d->corps()->addWidget(champ->avecRaison());
    auto *cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    // Months and days named in French, as the rest of the application,
    // whatever the language of the computer; the week starts on Monday.
    cal->setLocale(QLocale(QLocale::French, QLocale::France));
    cal->setFirstDayOfWeek(Qt::Monday);
    // Digits go to the field (below): the calendar's own entry box showed
    // its markup and gave Enter the range's first day.
    cal->setDateEditEnabled(false);
    // Weekends in the losses colour as it reads on the calendar's ground,
    // not the toolkit's pure red, which a dark palette's cards dim.
    for (const Qt::DayOfWeek jour : {Qt::Saturday, Qt::Sunday}) {
        QTextCharFormat f = cal->weekdayTextFormat(jour);
        f.setForeground(encreTexte(theme::bord()));
        cal->setWeekdayTextFormat(jour, f);
    }
    cal->setDateRange(premier, dernier);
    cal->setSelectedDate(depart);
    d->corps()->addWidget(cal);
    if (auto *vue = cal->findChild<QAbstractItemView *>())
        vue->installEventFilter(new SaisieVersChamp(champ, vue));
    // Kept in step: a day typed shows in the calendar; a day reached in the
    // calendar (arrows) or clicked, even the one it shows, is the field's.
    QObject::connect(champ, &QDateTimeEdit::dateChanged, cal, &QCalendarWidget::setSelectedDate);
    QObject::connect(
        cal, &QCalendarWidget::selectionChanged, champ, [champ, cal]() { champ->prendre(cal->selectedDate()); });
    QObject::connect(cal, &QCalendarWidget::clicked, champ, &ChampDate::prendre);
    // A double click or Enter on a day chooses it (Enter while the field
    // holds a refused text chooses nothing: accept refuses it).
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    // "Choisir" is off while the field holds a refused text.
    QPushButton *action = d->boutonAction();
    QObject::connect(
        champ, &ChampDate::refusChange, action, [action, champ]() { action->setEnabled(!champ->refus()); });
    QPointer<QDialog> garde(d);
    const int r = co_await attendre(d);
    if (!garde)
        co_return std::nullopt;
    const std::optional<QDate> choisie = r == QDialog::Accepted ? champ->jour() : std::nullopt;
    garde->deleteLater();
    co_return choisie;
}

} // namespace ui
