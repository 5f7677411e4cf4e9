#include "app/verrou_ecran.h"
#include "core/horsligne.h"
#include "base/theme.h"
#include "pages/messages.h"
#include "core/verrou.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int tailleTouche = 72;
constexpr int taillePoint = 16;

// The text field that has the focus when w has it: w itself, or the field
// inside a spin box or an editable list.
QLineEdit *champDe(QWidget *w)
{
    if (!w)
        return nullptr;
    if (auto *champ = qobject_cast<QLineEdit *>(w))
        return champ;
    return w->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

EcranVerrou::EcranVerrou(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("EcranVerrou { background: %1; }").arg(ui::css(theme::couleurFond())));
    setFocusPolicy(Qt::StrongFocus);

    auto *defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setFocusPolicy(Qt::NoFocus);
    auto *corps = new QWidget;
    corps->setAttribute(Qt::WA_TranslucentBackground);
    defilement->setWidget(corps);
    auto *externe = new QVBoxLayout(this);
    externe->setContentsMargins(0, 0, 0, 0);
    externe->addWidget(defilement);

    auto *col = new QVBoxLayout(corps);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    col->addStretch(1);

    auto *cadenas = new QLabel(corps);
    cadenas->setPixmap(ui::imageIcone(ui::nomIcone(ui::Icone::Cadenas), theme::em(), 56));
    cadenas->setAlignment(Qt::AlignCenter);
    col->addWidget(cadenas);
    col->addSpacing(12);

    auto *nom = new QLabel(QStringLiteral("Nuvra"), corps);
    nom->setFont(ui::police(2.2, QFont::Bold));
    ui::teinter(nom, theme::em());
    nom->setAlignment(Qt::AlignCenter);
    col->addWidget(nom);
    col->addSpacing(6);

    auto *invite = new QLabel(QStringLiteral("Entre ton code à 4 chiffres"), corps);
    ui::teinter(invite, theme::gris());
    invite->setAlignment(Qt::AlignCenter);
    col->addWidget(invite);
    col->addSpacing(24);

    auto *rangeePoints = new QHBoxLayout;
    rangeePoints->setSpacing(18);
    rangeePoints->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        auto *p = new QLabel(corps);
        p->setFixedSize(taillePoint, taillePoint);
        m_points << p;
        rangeePoints->addWidget(p);
    }
    rangeePoints->addStretch(1);
    col->addLayout(rangeePoints);
    col->addSpacing(12);

    // The message line keeps its height when empty.
    m_ligneMessage = new QLabel(corps);
    ui::teinter(m_ligneMessage, theme::bord());
    m_ligneMessage->setAlignment(Qt::AlignCenter);
    m_ligneMessage->setFixedHeight(QFontMetrics(m_ligneMessage->font()).height() + 8);
    col->addWidget(m_ligneMessage);
    col->addSpacing(12);

    const QString styleTouche =
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:pressed { background: %5; }")
            .arg(ui::css(theme::beige()), ui::css(theme::texte()))
            .arg(tailleTouche / 2)
            .arg(ui::css(theme::couleurDoux()), ui::css(theme::couleurBordure()));
    auto creerTouche = [&](const QString &texte) {
        auto *b = new QPushButton(texte, corps);
        b->setFixedSize(tailleTouche, tailleTouche);
        b->setFont(ui::police(1.6, QFont::DemiBold));
        b->setStyleSheet(styleTouche);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    auto *grille = new QGridLayout;
    grille->setHorizontalSpacing(20);
    grille->setVerticalSpacing(14);
    for (int c = 0; c <= 9; ++c) {
        m_touches[c] = creerTouche(QString::number(c));
        connect(m_touches[c], &QPushButton::clicked, this, [this, c] { chiffre(c); });
        if (c > 0)
            grille->addWidget(m_touches[c], (c - 1) / 3, (c - 1) % 3);
    }
    grille->addWidget(m_touches[0], 3, 1); // under the 8, a blank on its left
    m_effacer = creerTouche(QString());
    m_effacer->setIcon(ui::icone(ui::Icone::Effacer, theme::texte(), 28));
    m_effacer->setIconSize({28, 28});
    m_effacer->setToolTip(QStringLiteral("Effacer"));
    connect(m_effacer, &QPushButton::clicked, this, &EcranVerrou::effacer);
    grille->addWidget(m_effacer, 3, 2);
    grille->setColumnMinimumWidth(0, tailleTouche);
    auto *rangeeGrille = new QHBoxLayout;
    rangeeGrille->addStretch(1);
    rangeeGrille->addLayout(grille);
    rangeeGrille->addStretch(1);
    col->addLayout(rangeeGrille);
    col->addSpacing(20);

    // A link that wraps: as a button, its one line made the narrowest
    // window scroll sideways.
    auto *oublie = new QLabel(corps);
    oublie->setObjectName(QStringLiteral("codeOublie"));
    oublie->setTextFormat(Qt::RichText);
    oublie->setText(QStringLiteral("<a href=\"#\" style=\"color: %1; text-decoration: none;\">%2</a>")
                        .arg(ui::css(theme::bord()),
                            QStringLiteral("Code oublié ? Se reconnecter avec le mot de passe").toHtmlEscaped()));
    oublie->setFont(ui::police(1.0, QFont::DemiBold));
    oublie->setWordWrap(true);
    oublie->setAlignment(Qt::AlignCenter);
    oublie->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    oublie->setCursor(Qt::PointingHandCursor);
    connect(oublie, &QLabel::linkActivated, this, [this] { codeOublie(); });
    col->addWidget(oublie);
    col->addStretch(1);

    actualiser();
}

void EcranVerrou::chiffre(int c)
{
    if (Verrou::enAttente()) {
        m_message = QStringLiteral("Trop d'essais. Patiente 30 secondes.");
        actualiser();
        return;
    }
    if (m_saisie.size() >= 4)
        return;
    m_saisie += QString::number(c);
    m_message.clear();
    if (m_saisie.size() == 4) {
        const QString code = m_saisie;
        QPointer<EcranVerrou> garde(this);
        // On success the guard removes this screen (deleted later).
        if (!Verrou::verifier(code) && garde) {
            m_saisie.clear();
            m_message = QStringLiteral("Code incorrect.");
        }
        if (!garde)
            return;
    }
    actualiser();
}

void EcranVerrou::effacer()
{
    if (!m_saisie.isEmpty())
        m_saisie.chop(1);
    actualiser();
}

void EcranVerrou::codeOublie()
{
    QPointer<EcranVerrou> garde(this);
    try {
        Verrou::retirer();
    } catch (const std::exception &e) {
        if (garde)
            appli::msg(this, horsligne::lisible(e));
        return;
    }
    GardeVerrou::deconnecter();
}

// Tab stays on the lock: nothing beneath it may take the focus.
bool EcranVerrou::focusNextPrevChild(bool)
{
    return true;
}

void EcranVerrou::keyPressEvent(QKeyEvent *e)
{
    if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9)
        chiffre(e->key() - Qt::Key_0);
    else if (e->key() == Qt::Key_Backspace)
        effacer();
    // Every other key ends here: none reaches the page under the lock.
}

void EcranVerrou::actualiser()
{
    for (int i = 0; i < m_points.size(); ++i) {
        const QColor c = i < m_saisie.size() ? theme::em() : theme::couleurBordure();
        m_points[i]->setStyleSheet(
            QStringLiteral("background: %1; border-radius: %2px;").arg(ui::css(c)).arg(taillePoint / 2));
    }
    m_ligneMessage->setText(m_message);
}

// The guard ------------------------------------------------------------------

GardeVerrou::GardeVerrou(QWidget *contenu, QWidget *parent) : QWidget(parent), m_contenu(contenu)
{
    contenu->setParent(this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(contenu);
    m_actif = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(&Verrou::verrouille, &NotifieBase::change, this, &GardeVerrou::actualiser);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &GardeVerrou::etatApplication);
    actualiser();
}

GardeVerrou::~GardeVerrou()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void GardeVerrou::definirSession(std::function<bool()> aUneSession, std::function<void()> seDeconnecter)
{
    s_session = std::move(aUneSession);
    s_deconnexion = std::move(seDeconnecter);
}

void GardeVerrou::deconnecter()
{
    if (s_deconnexion)
        s_deconnexion();
}

void GardeVerrou::etatApplication(Qt::ApplicationState etat)
{
    // Only the moves between the foreground and the background count:
    // inactive then hidden is one stay in the background.
    const bool actif = etat == Qt::ApplicationActive;
    if (actif == m_actif)
        return;
    m_actif = actif;
    if (actif)
        Verrou::auRetour();
    else
        Verrou::enArrierePlan();
}

void GardeVerrou::actualiser()
{
    const bool montrer = Verrou::verrouille.valeur() && s_session && s_session();
    if (montrer && !m_ecran)
        verrouiller();
    else if (!montrer && m_ecran)
        deverrouiller();
    else if (!montrer)
        m_contenu->setEnabled(true);
}

bool GardeVerrou::aRetenir(const QWidget *w) const
{
    if (!w->isWindow() || w == window())
        return false;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p == m_ecran)
            return false; // the lock's own
        if (p == window())
            return true;
    }
    // A popup takes every key and click; an application-modal window blocks
    // every other one, whoever opened them.
    return w->windowType() == Qt::Popup || w->windowModality() == Qt::ApplicationModal;
}

void GardeVerrou::retenir(QWidget *w, bool garderFocus)
{
    if (w->isWindow() && w->windowType() == Qt::Popup && !qobject_cast<QDialog *>(w)) {
        // A menu or a list: closed, as a click elsewhere would.
        w->close();
        return;
    }
    const bool deja = std::any_of(m_retenus.cbegin(), m_retenus.cend(), [w](const Retenu &r) { return r.widget == w; });
    if (!deja) {
        Retenu r{w, garderFocus && w->isWindow() ? w->focusWidget() : nullptr, {}};
        if (auto *champ = champDe(r.focus)) {
            r.curseur = champ->cursorPosition();
            r.debutSelection = champ->selectionStart();
            r.longueurSelection = int(champ->selectedText().size());
        }
        // A dialog finished meanwhile (by its page, a sync) stays closed.
        if (auto *d = qobject_cast<QDialog *>(w))
            r.fin = connect(d, &QDialog::finished, this, [this, d] {
                for (qsizetype i = 0; i < m_retenus.size(); ++i)
                    if (m_retenus[i].widget == d) {
                        disconnect(m_retenus.takeAt(i).fin);
                        return;
                    }
            });
        m_retenus << r;
    }
    // Hidden, not closed: a dialog's hide neither answers it nor ends its wait.
    w->hide();
}

void GardeVerrou::verrouiller()
{
    // Where the focus was, before the disabled content lets go of it.
    QWidget *active = QApplication::activeWindow();
    m_fenetreActive = active && aRetenir(active) ? active : nullptr;
    QWidget *focus = window()->focusWidget();
    m_focusContenu = focus && (focus == m_contenu || m_contenu->isAncestorOf(focus)) ? focus : nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && aRetenir(w))
            retenir(w, true);
    for (QWidget *v : window()->findChildren<ui::Voile *>(Qt::FindDirectChildrenOnly))
        if (v->isVisible())
            retenir(v, false);
    qApp->installEventFilter(this);

    // The content stays alive but takes no focus, key or click while
    // locked (its shortcuts are off too).
    m_contenu->setEnabled(false);
    m_ecran = new EcranVerrou(this);
    m_ecran->setGeometry(rect());
    m_ecran->show();
    m_ecran->raise();
    m_ecran->setFocus();
    // The window under the lock takes the keyboard from the hidden ones.
    if (!m_retenus.isEmpty())
        window()->activateWindow();
}

void GardeVerrou::deverrouiller()
{
    qApp->removeEventFilter(this);
    m_ecran->hide();
    m_ecran->deleteLater();
    m_ecran = nullptr;
    m_contenu->setEnabled(true);
    // Back where it was; else on the page shown, so that its keys (Escape,
    // Alt+Left) work at once: the content's frame itself passes them to no
    // page.
    auto *nav = m_contenu->findChild<ui::Navigateur *>();
    if (m_focusContenu && m_focusContenu != m_contenu)
        m_focusContenu->setFocus();
    else if (nav && nav->courante())
        nav->courante()->prendreFocus();
    else
        m_contenu->setFocus();

    // A dialog before the ones it opened, so that each modal one comes back
    // over the window it blocks.
    const auto profondeur = [](const QWidget *w) {
        int n = 0;
        for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            n += p->isWindow();
        return n;
    };
    QList<Retenu> retenus = std::exchange(m_retenus, {});
    retenus.removeIf([](const Retenu &r) { return !r.widget; });
    std::stable_sort(retenus.begin(), retenus.end(),
        [&](const Retenu &a, const Retenu &b) { return profondeur(a.widget) < profondeur(b.widget); });
    for (const Retenu &r : retenus) {
        disconnect(r.fin);
        r.widget->show();
        if (!r.focus || !r.widget->isAncestorOf(r.focus))
            continue;
        r.focus->setFocus();
        if (QLineEdit *champ = champDe(r.focus); champ && r.curseur >= 0) {
            if (r.longueurSelection <= 0)
                champ->setCursorPosition(r.curseur);
            else if (r.curseur == r.debutSelection) // selected leftwards
                champ->setSelection(r.debutSelection + r.longueurSelection, -r.longueurSelection);
            else
                champ->setSelection(r.debutSelection, r.longueurSelection);
        }
    }
    // The window that had the keyboard takes it back; else the last dialog
    // shown, the one that blocks the others.
    QWidget *active = m_fenetreActive && m_fenetreActive->isVisible() ? m_fenetreActive.data() : nullptr;
    for (auto it = retenus.crbegin(); !active && it != retenus.crend(); ++it)
        if (it->widget->isWindow() && it->widget->isVisible())
            active = it->widget;
    if (active)
        active->activateWindow();
    m_fenetreActive = nullptr;
    m_focusContenu = nullptr;
}

bool GardeVerrou::eventFilter(QObject *o, QEvent *e)
{
    // A window or a dimming shown under the lock (a dialog that a page or a
    // background task opens) waits for the unlock too; hidden once its
    // showing is over.
    if (e->type() == QEvent::Show && m_ecran && o->isWidgetType()) {
        auto *w = static_cast<QWidget *>(o);
        if (aRetenir(w) || (qobject_cast<ui::Voile *>(w) && w->parentWidget() == window())) {
            QPointer<QWidget> g(w);
            QMetaObject::invokeMethod(
                this,
                [this, g] {
                    if (!g || !m_ecran || !g->isVisible())
                        return;
                    const bool fenetre = g->isWindow();
                    retenir(g, false);
                    if (fenetre) {
                        window()->activateWindow();
                        m_ecran->setFocus();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(o, e);
}

void GardeVerrou::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_ecran)
        m_ecran->setGeometry(rect());
}
