#include "app/app.h"

#include "core/demarrage.h"
#include "core/horsligne.h"
#include "platform/preferences_app.h"
#include "core/protection.h"
#include "app/accueil.h"
#include "pages/bandeaux.h"
#include "app/connexion.h"
#include "app/lancement.h"
#include "pages/messages.h"
#include "app/pilote.h"
#include "app/verrou_ecran.h"
#include "core/verrou.h"
#include "engine/devises.h"
#include "platform/configuration.h"
#include "platform/db.h"
#include "platform/instance_unique.h"
#include "platform/preferences.h"
#include "platform/trousseau.h"
#include "platform/traduction_qt.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "platform/ui/presence.h"
#include "platform/ui/style.h"
#include "team/equipe.h"
#include "team/ui/annonce_validation.h"
#include "team/validations.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <chrono>

#include <cstdio>

namespace {
QCoro::Task<> deconnecter()
{
    try {
        co_await appli::db().deconnecter();
    } catch (...) {
        // The local session is forgotten even without an answer.
    }
}
// Starts the timer once the window has painted its first frame: the
// window's own paint event comes first in a repaint and its children are
// drawn in the same pass, so the timer's timeout comes after the frame.
class PremiereImage : public QObject
{
public:
    PremiereImage(QTimer *signal, QObject *parent) : QObject(parent), m_signal(signal) {}
    bool eventFilter(QObject *objet, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_signal) {
            m_signal->start();
            deleteLater();
        }
        return QObject::eventFilter(objet, e);
    }

private:
    QPointer<QTimer> m_signal;
};
} // namespace

NuvraApp::NuvraApp(QWidget *parent) : NuvraApp(Vide{}, parent)
{
    construire();
}

NuvraApp::NuvraApp(Vide, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nuvraApp"));
    setWindowTitle(QStringLiteral("NUVRA"));
    setMinimumSize(tailleMinimum);
    // The place is noted once the window has stopped moving.
    m_memoire = new QTimer(this);
    m_memoire->setSingleShot(true);
    m_memoire->setInterval(800);
    connect(m_memoire, &QTimer::timeout, this, &NuvraApp::memoriserGeometrie);
    // Minimized or hidden, the memory left pages freed goes back; restored,
    // it is faulted in again before the person opens a page.
    ui::suivrePresence(this);
}

void NuvraApp::construire()
{
    if (m_garde)
        return;
    appliquerTheme(true);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_conteneur = new QWidget(this);
    auto *interieur = new QVBoxLayout(m_conteneur);
    interieur->setContentsMargins(0, 0, 0, 0);
    m_garde = new GardeVerrou(m_conteneur, this);
    colonne->addWidget(m_garde, 1);
    m_pied = new PiedFixe(this);
    colonne->addWidget(m_pied);
    appli::messager = new ui::ZoneMessages(this);

    GardeVerrou::definirSession([] { return appli::db().session().has_value(); }, [] { deconnecter(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, m_garde, &GardeVerrou::etatApplication);
    connect(&appli::db(), &Backend::etatAuth, this, [this] { suivreSession(); });
    for (NotifieBase *n : {static_cast<NotifieBase *>(&Pref::theme), static_cast<NotifieBase *>(&Pref::contraste),
             static_cast<NotifieBase *>(&Pref::police), static_cast<NotifieBase *>(&Pref::animations)})
        connect(n, &NotifieBase::change, this, [this] { appliquerTheme(); });
    equipe::definirMessager(
        [](QObject *contexte, const QString &texte) { appli::msg(qobject_cast<QWidget *>(contexte), texte); });
    // An outflow held for a second person says so to whoever recorded it.
    validations::definirAnnonceur(&validations_ui::annoncer);
    m_avecSession = !appli::db().session().has_value(); // forces the first choice
    suivreSession();
    m_premiere = false;
}

NuvraApp::~NuvraApp()
{
    GardeVerrou::definirSession({}, {});
}

ui::Page *NuvraApp::racine() const
{
    if (!m_navigateur || m_navigateur->profondeur() == 0)
        return nullptr;
    return m_navigateur->findChild<ui::Page *>(QString(), Qt::FindDirectChildrenOnly);
}

void NuvraApp::appliquerTheme(bool premiere)
{
    // After the first time, every page already built rebuilds its coloured
    // parts too.
    ui::appliquerPreferences(!premiere);
}

namespace {
const QString kFenetre = QStringLiteral("fenetre_geometrie");
const QString kAgrandie = QStringLiteral("fenetre_agrandie");
} // namespace

bool NuvraApp::agrandieMemorisee()
{
    try {
        return Preferences::instance().booleen(kAgrandie).value_or(false);
    } catch (...) {
        return false;
    }
}

QRect NuvraApp::geometrieInitiale(const std::optional<QRect> &memorisee, const QRect &ecran)
{
    // Never larger than the screen, never smaller than the minimum (unless
    // the screen itself is smaller).
    const auto borner = [&ecran](QSize t) {
        t = t.expandedTo(tailleMinimum).boundedTo(ecran.size());
        return t;
    };
    if (memorisee && memorisee->isValid()) {
        QRect r(memorisee->topLeft(), borner(memorisee->size()));
        // Kept where it was when enough of it is on the screen to be grabbed;
        // else brought back inside.
        const QRect visible = r.intersected(ecran);
        if (visible.width() >= 100 && visible.height() >= 60 && r.top() >= ecran.top())
            return r;
        r.moveLeft(std::clamp(r.left(), ecran.left(), ecran.right() + 1 - r.width()));
        r.moveTop(std::clamp(r.top(), ecran.top(), ecran.bottom() + 1 - r.height()));
        return r;
    }
    QRect r(QPoint(), borner(tailleParDefaut));
    r.moveCenter(ecran.center());
    return r;
}

std::optional<QRect> NuvraApp::geometrieMemorisee()
{
    try {
        const std::optional<QString> t = Preferences::instance().texte(kFenetre);
        const QStringList p = t ? t->split(QLatin1Char(',')) : QStringList();
        if (p.size() != 4)
            return std::nullopt;
        bool ok[4];
        const QRect r(p[0].toInt(&ok[0]), p[1].toInt(&ok[1]), p[2].toInt(&ok[2]), p[3].toInt(&ok[3]));
        if (!(ok[0] && ok[1] && ok[2] && ok[3]) || r.width() <= 0 || r.height() <= 0)
            return std::nullopt;
        return r;
    } catch (...) {
        return std::nullopt;
    }
}

void NuvraApp::memoriserGeometrie() const
{
    if (!isVisible() || isMinimized())
        return;
    const bool agrandie = isMaximized() || isFullScreen();
    const QRect r = geometry();
    try {
        Preferences::instance().ecrireBooleen(kAgrandie, agrandie);
        // Maximised, the size to come back to is the one it had before.
        if (agrandie)
            return;
        Preferences::instance().ecrireTexte(
            kFenetre, QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    } catch (...) {
        // A window that opens at the default place next time is no loss.
    }
}

void NuvraApp::closeEvent(QCloseEvent *e)
{
    memoriserGeometrie();
    QWidget::closeEvent(e);
}

void NuvraApp::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    if (isVisible())
        m_memoire->start();
}

void NuvraApp::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (isVisible())
        m_memoire->start();
}

void NuvraApp::changeEvent(QEvent *e)
{
    // The system's light or dark scheme changed: "auto" follows it.
    if (e->type() == QEvent::ThemeChange && !m_premiere)
        appliquerTheme();
    if (e->type() == QEvent::WindowStateChange && isVisible())
        m_memoire->start();
    QWidget::changeEvent(e);
}

void NuvraApp::suivreSession()
{
    if (!m_garde)
        return;
    const bool session = appli::db().session().has_value();
    if (session != m_avecSession || !m_navigateur) {
        m_avecSession = session;
        if (m_navigateur)
            m_navigateur->deleteLater();
        m_navigateur = new ui::Navigateur(m_conteneur);
        m_conteneur->layout()->addWidget(m_navigateur);
        // Made inside the navigator: a page made alone and then moved into
        // it would have all its widgets styled twice.
        if (session)
            m_navigateur->definirRacine(new Accueil(m_navigateur));
        else
            m_navigateur->definirRacine(new Connexion(m_navigateur));
        m_navigateur->show();
    }
    m_garde->actualiser();
}

namespace appli {

QCoro::Task<NuvraApp *> main(std::function<void()> pageVue)
{
    // 1. The window, plain in the colours of the display preferences (read
    // from the store already open), painted before anything else is set up:
    // the person who started the program sees it at once.
    Pref::charger();
    ui::appliquerPaletteDesPreferences();
    auto *app = new NuvraApp(NuvraApp::Vide{});
    app->setAttribute(Qt::WA_DeleteOnClose);
    const QScreen *ecran = QGuiApplication::primaryScreen();
    app->setGeometry(NuvraApp::geometrieInitiale(
        NuvraApp::geometrieMemorisee(), ecran ? ecran->availableGeometry() : QRect(0, 0, 1280, 800)));
    const QString mesure = qEnvironmentVariable("NUVRA_MESURE_DEMARRAGE");
    QPointer<NuvraApp> fenetre = app;
    {
        auto *peinte = new QTimer;
        peinte->setSingleShot(true);
        peinte->setInterval(0);
        app->installEventFilter(new PremiereImage(peinte, app));
        if (NuvraApp::agrandieMemorisee())
            app->showMaximized();
        else
            app->show();
        // A window that is never painted (started minimised, a platform
        // without a screen) goes on all the same.
        co_await qCoro(peinte, &QTimer::timeout, std::chrono::seconds(2));
        delete peinte;
    }
    if (!fenetre)
        co_return nullptr;
    if (mesure == QLatin1String("image")) {
        QCoreApplication::quit();
        co_return app;
    }
    // 2. The backend client, its session restored from the credential store.
    std::unique_ptr<StockageSession> stockage = co_await StockageSessionTrousseau::ouvrir();
    Backend::installer(std::make_unique<Backend>(ReglagesBackend::lire(), std::move(stockage)));
    const ConfigurationApp configuration = ConfigurationApp::lire();
    ConfigurationApp::definir(configuration);
    if (!configuration.taux.isEmpty())
        devises::definirAdresseServiceTaux(configuration.taux);
    try {
        co_await appli::db().initialiser();
    } catch (...) {
        // Without an answer the stored session is kept for later.
    }
    // 3 to 5: each loader falls back to its defaults on a store error.
    Verrou::charger();
    Protection::charger();
    // 6. The queue's start, the first sync run and the 20-second timer.
    Local::demarrer();
    if (!fenetre)
        co_return nullptr;
    // 7. The first page, in the window already shown; then what waited
    // until it is seen.
    app->construire();
    if (pageVue) {
        // A moment after the page is painted, so that it is not delayed by
        // what waits (its last events are still being handled then).
        auto *vue = new QTimer(app);
        vue->setSingleShot(true);
        vue->setInterval(300);
        QObject::connect(vue, &QTimer::timeout, vue, [vue, pageVue = std::move(pageVue)] {
            vue->deleteLater();
            pageVue();
        });
        app->installEventFilter(new PremiereImage(vue, app));
        // A window that is never painted (started minimised) goes on all the
        // same.
        QTimer::singleShot(std::chrono::seconds(2), vue, [vue] {
            if (!vue->isActive())
                vue->start();
        });
    }
    if (mesure == QLatin1String("1"))
        pilote::quitterApresAffichage(app);
    if (qEnvironmentVariable("NUVRA_PILOTE") == QLatin1String("1"))
        pilote::demarrer(app);
    co_return app;
}

} // namespace appli

int lancerNuvra(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nuvra"));
    QApplication::setOrganizationName(QStringLiteral("Velmor"));
    // Before any window: the toolkit's own dates and sizes in French.
    traduction::definirLocaleFrancaise();
    // One instance per store: a later launch brings the running window
    // forward and ends without opening the store. The store is opened here,
    // once its lock is held: one that a full disk keeps closed ends the
    // launch with its cause rather than at the first sign-in.
    InstanceUnique instance(Preferences::cheminParDefaut());
    const InstanceUnique::Issue verrou = instance.prendre();
    const bool avertie = verrou == InstanceUnique::Issue::Tenue && instance.avertirLaPremiere();
    std::exception_ptr stockage;
    if (verrou == InstanceUnique::Issue::Prise) {
        try {
            Preferences::instance();
        } catch (...) {
            stockage = std::current_exception();
        }
    }
    const demarrage::Suite suite = demarrage::suite(verrou, avertie, stockage);
    if (!suite.texte.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(suite.texte));
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            // Its button in French too.
            traduction::installerFrancaisQt();
            if (suite.code != 0)
                QMessageBox::warning(nullptr, QStringLiteral("Nuvra"), suite.texte);
            else
                QMessageBox::information(nullptr, QStringLiteral("Nuvra"), suite.texte);
        }
    }
    if (!suite.continuer)
        return suite.code;
    QObject::connect(&instance, &InstanceUnique::appelee, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("nuvraApp"))
                continue;
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
        }
    });
    // Started from the event loop: the toolkit is bound first. Later
    // launches are heard once the first page is painted: the local
    // socket is the network module's, not loaded before.
    // The toolkit's French (its file dialogs, the fields' menus) once the
    // first page is painted: none of its texts is shown before, and the
    // start does not wait for its catalog.
    auto demarrage = appli::main([&instance] {
        instance.ecouter();
        traduction::installerFrancaisQt();
    });
    const int code = application.exec();
    // Everything that needs the toolkit goes before it: the windows, the
    // backend client and its network manager, the preferences store.
    qDeleteAll(QApplication::topLevelWidgets());
    Backend::installer(nullptr);
    Preferences::fermer();
    return code;
}
