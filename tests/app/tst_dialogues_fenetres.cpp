// The dialogs as a treasurer sees them under a real window manager: an X
// server of its own (Xvfb) at a laptop's 1280 × 800 and at 1920 × 1080,
// openbox managing it, the program's window maximised. Each dialog is framed
// by the window manager, centred over the window it was opened over and
// inside the screen, frame included: the kit's own dialogs, and the
// repayment, donor repayment, expense and role picker dialogs of their
// pages. A picture of the whole screen is saved for each under
// build/screenshots/.
//
// The program runs itself once per screen size (an X server's size is fixed
// when it starts); each run starts its own Xvfb on a free display and its
// own openbox, and skips, saying why, only when one of them is not
// installed.

#include "cash/ui/caisse_page.h"
#include "credits/ui/credit_detail.h"
#include "donors/ui/bailleur_page.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/chemins.h"
#include "support/delais.h"
#include "support/pages.h"
#include "team/ui/equipe_page.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <qguiapplication_platform.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace dialogues_fenetres {

// The variable that tells a run its screen size ("1280x800").
constexpr const char *kEcran = "NUVRA_ECRAN_DIALOGUES";

// The X server and the window manager of one run.
struct Affichage
{
    pid_t xvfb = -1;
    pid_t gestionnaire = -1;
    // Why the run skips (a program not installed), or why it fails.
    QString absent;
    QString erreur;

    ~Affichage()
    {
        // The window manager first: it leaves with its server otherwise.
        for (pid_t pid : {gestionnaire, xvfb})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
    }
};

// Starts programme with args; fdGarde stays open in the child. The child
// ends with this process, even when it is killed.
pid_t lancer(const QString &programme, const QStringList &args, int fdGarde = -1)
{
    QList<QByteArray> tout{QFile::encodeName(programme)};
    for (const QString &a : args)
        tout << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : tout)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t aucun;
        sigemptyset(&aucun);
        sigprocmask(SIG_SETMASK, &aucun, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != fdGarde)
                close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Xvfb at taille on the first free display (it says which once it accepts
// connections: no waiting on a time), then openbox on it; DISPLAY and the
// xcb platform are set for this process.
void demarrer(Affichage &a, const QString &taille)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        a.absent = QStringLiteral("Xvfb et openbox sont nécessaires (scripts/installer.sh les installe) : ")
            + (xvfb.isEmpty() ? QStringLiteral("Xvfb ") : QString())
            + (openbox.isEmpty() ? QStringLiteral("openbox ") : QString()) + QStringLiteral("introuvable");
        return;
    }
    int tube[2];
    if (pipe(tube) != 0) {
        a.erreur = QStringLiteral("pipe() impossible");
        return;
    }
    a.xvfb = lancer(xvfb,
        {QStringLiteral("-displayfd"), QString::number(tube[1]), QStringLiteral("-screen"), QStringLiteral("0"),
            taille + QStringLiteral("x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-noreset")},
        tube[1]);
    close(tube[1]);
    QByteArray numero;
    char c;
    while (read(tube[0], &c, 1) == 1 && c != '\n')
        numero += c;
    close(tube[0]);
    if (numero.isEmpty()) {
        a.erreur = QStringLiteral("Xvfb n'a pas démarré");
        return;
    }
    qputenv("DISPLAY", ":" + numero);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The program connects once openbox manages the screen (it runs its
    // start-up command then, which signals this process): connected before,
    // it would take the screen for one without a window manager and never
    // read the frames.
    sigset_t attendus;
    sigemptyset(&attendus);
    sigaddset(&attendus, SIGUSR1);
    sigaddset(&attendus, SIGCHLD);
    sigset_t avant;
    sigprocmask(SIG_BLOCK, &attendus, &avant);
    a.gestionnaire = lancer(openbox,
        {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
            QStringLiteral("/bin/sh -c 'kill -USR1 %1'").arg(getpid())});
    for (;;) {
        siginfo_t info;
        const int signal = sigwaitinfo(&attendus, &info);
        if (signal == SIGUSR1)
            break;
        if (signal == SIGCHLD && waitpid(a.gestionnaire, nullptr, WNOHANG) == a.gestionnaire) {
            a.gestionnaire = -1;
            a.erreur = QStringLiteral("openbox n'a pas démarré");
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &avant, nullptr);
}

// A page's task, its value dropped.
template<class T> QCoro::Task<> sansValeur(QCoro::Task<T> t)
{
    co_await std::move(t);
}

QString decrire(const QRect &r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where a window really is, as the X server holds it: its client area and
// the frame the window manager put around it (the client itself when
// unframed), in root coordinates. Qt's own frame margins are not asked: a
// toolkit may keep margins it read before the window manager framed it.
struct Reel
{
    QRect client;
    QRect cadre;
};

std::optional<Reel> reel(const QWidget *w)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !w->windowHandle())
        return std::nullopt;
    xcb_connection_t *c = x11->connection();
    const auto rectangle = [c](xcb_window_t fenetre) -> std::optional<QRect> {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, fenetre), nullptr);
        if (!g)
            return std::nullopt;
        xcb_translate_coordinates_reply_t *t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, fenetre, g->root, 0, 0), nullptr);
        std::optional<QRect> r;
        if (t)
            r = QRect(t->dst_x - g->border_width, t->dst_y - g->border_width, g->width + 2 * g->border_width,
                g->height + 2 * g->border_width);
        free(t);
        free(g);
        return r;
    };
    // The frame: the client's ancestor just under the root.
    const auto client = xcb_window_t(w->windowHandle()->winId());
    xcb_window_t haut = client;
    for (;;) {
        xcb_query_tree_reply_t *q = xcb_query_tree_reply(c, xcb_query_tree(c, haut), nullptr);
        if (!q)
            return std::nullopt;
        const bool racine = q->parent == q->root || q->parent == XCB_WINDOW_NONE;
        const xcb_window_t parent = q->parent;
        free(q);
        if (racine)
            break;
        haut = parent;
    }
    const std::optional<QRect> rc = rectangle(client);
    const std::optional<QRect> rf = rectangle(haut);
    if (!rc || !rf)
        return std::nullopt;
    return Reel{*rc, *rf};
}

// The first fault of d opened over fenetre, empty when none: framed by the
// window manager (a frame around its client area), fenetre its transient
// parent, its frame centred over fenetre's (a few pixels for the rounding of
// borders) and inside ecran.
QString faute(const QDialog *d, const QWidget *fenetre, const QRect &ecran)
{
    if (!d || !d->isVisible())
        return QStringLiteral("fermé");
    if (!d->windowHandle() || d->windowHandle()->transientParent() != fenetre->windowHandle())
        return QStringLiteral("sa fenêtre n'est pas son parent");
    const std::optional<Reel> lui = reel(d);
    const std::optional<Reel> dessous = reel(fenetre);
    if (!lui || !dessous)
        return QStringLiteral("inconnu du serveur X");
    if (lui->cadre.height() <= lui->client.height() || !lui->cadre.contains(lui->client))
        return QStringLiteral("sans cadre : %1 autour de %2").arg(decrire(lui->cadre), decrire(lui->client));
    if (!ecran.contains(lui->cadre))
        return QStringLiteral("hors de l'écran : %1 dans %2").arg(decrire(lui->cadre), decrire(ecran));
    const QPoint ecart = lui->cadre.center() - dessous->cadre.center();
    if (std::abs(ecart.x()) > 3 || std::abs(ecart.y()) > 3)
        return QStringLiteral("pas centré : %1 sur %2").arg(decrire(lui->cadre), decrire(dessous->cadre));
    return {};
}

// The visible dialog of that name (any name when empty) other than sauf.
QDialog *ouvert(const QString &nom, const QWidget *sauf = nullptr)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        if (d && d != sauf && d->isVisible() && (nom.isEmpty() || d->objectName() == nom))
            return d;
    }
    return nullptr;
}

enum Cas { Saisie, Rouvert, Confirmation, Date, Remboursement, RemboursementBailleur, Depense, ChoixRole };

Json snapshotCredit()
{
    const QString jour = Horloge::aujourdhui().addDays(-40).toString(Qt::ISODate);
    Json lignes = Json::array();
    for (int i = 0; i < 3; ++i)
        lignes.push_back(
            Json{{"n", i + 1}, {"date", u8(Horloge::aujourdhui().addDays(-40 + 30 * i).toString(Qt::ISODate))},
                {"capital", 10000}, {"interet", 500}});
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani Kavira"}}});
    s["equipe"] = Json::array();
    s["cr"] = Json::array({Json{{"id", "c1"}, {"organisation_id", "o1"}, {"membre_id", "m1"}, {"devise_code", "XAF"},
        {"capital", 30000}, {"taux", 1.6667}, {"periodicite", "mensuel"}, {"date_octroi", u8(jour)},
        {"echeance", u8(Horloge::aujourdhui().addDays(60).toString(Qt::ISODate))}, {"statut", "en_cours"},
        {"echeancier",
            {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}}}}});
    return s;
}

Json pretBailleur()
{
    return Json{{"id", "b1"}, {"nom", "Caritas"}, {"type", "ong"}, {"nature", "pret"}, {"montant", 1000},
        {"devise_code", "USD"}, {"fonds_id", "f1"}, {"date_octroi", "2026-01-15"}, {"acces", "tableau"},
        {"rapport_frequence", "trimestrielle"}, {"statut", "actif"},
        {"conditions", Json{{"taux", 12}, {"duree_mois", 12}, {"periodicite", "mensuelle"}, {"mode", "constant"}}}};
}

Json snapshotCaisse()
{
    const auto mv = [](const char *id, const char *type, double montant, const char *fonds) {
        return Json{{"id", id}, {"organisation_id", "o1"}, {"type", type}, {"montant", montant}, {"devise_code", "USD"},
            {"fonds_id", fonds}, {"caisse_id", "coffre"}, {"date_mouvement", "2026-02-05"},
            {"details", Json::object()}};
    };
    return Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}, {"actif", true}}})},
        {"mv", Json::array({mv("v1", "pret_recu", 1000, "f1"), mv("v2", "epargne", 500, "fe")})},
        {"fonds",
            Json::array({Json{{"id", "fe"}, {"nom", "Épargne des membres"}, {"nature", "epargne"}},
                Json{{"id", "f1"}, {"nom", "Prêt Caritas"}, {"nature", "bailleur"}}})},
        {"caisses",
            Json::array({Json{{"id", "coffre"}, {"organisation_id", "o1"}, {"nom", "Coffre"}, {"type", "physique"},
                {"devise_code", "USD"}}})},
        {"cfg", Json::object()}, {"clot", Json::array()},
        {"mods", Json::array({"reunions", "epargne", "sanctions", "caisse"})}};
}

} // namespace dialogues_fenetres

class TestDialoguesFenetres : public QObject
{
    Q_OBJECT
public:
    explicit TestDialoguesFenetres(const dialogues_fenetres::Affichage &a) : m_affichage(a) {}

private slots:
    void initTestCase()
    {
        if (!m_affichage.absent.isEmpty())
            QSKIP(qPrintable(m_affichage.absent));
        QVERIFY2(m_affichage.erreur.isEmpty(), qPrintable(m_affichage.erreur));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The window manager is there once it frames a window.
        QWidget sonde;
        sonde.resize(200, 100);
        sonde.show();
        QTRY_VERIFY(sonde.windowHandle() && sonde.windowHandle()->isExposed());
        QTRY_VERIFY2(dialogues_fenetres::reel(&sonde) && dialogues_fenetres::reel(&sonde)->cadre.height() > 100,
            "openbox n'encadre aucune fenêtre");
        QDir().mkpath(QStringLiteral(NUVRA_BUILD_DIR "/screenshots"));
    }

    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
    }
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    void placement_data()
    {
        using namespace dialogues_fenetres;
        QTest::addColumn<int>("cas");
        QTest::addColumn<QString>("nom");
        QTest::newRow("saisie") << int(Saisie) << QStringLiteral("saisie");
        QTest::newRow("montré à nouveau") << int(Rouvert) << QStringLiteral("rouvert");
        QTest::newRow("confirmation") << int(Confirmation) << QStringLiteral("confirmation");
        QTest::newRow("date") << int(Date) << QStringLiteral("date");
        QTest::newRow("remboursement") << int(Remboursement) << QStringLiteral("remboursement");
        QTest::newRow("remboursement au bailleur")
            << int(RemboursementBailleur) << QStringLiteral("remboursement_bailleur");
        QTest::newRow("dépense") << int(Depense) << QStringLiteral("depense");
        QTest::newRow("choix du rôle de l'invitation") << int(ChoixRole) << QStringLiteral("choix_role");
    }
    void placement()
    {
        using namespace dialogues_fenetres;
        QFETCH(int, cas);
        QFETCH(QString, nom);
        const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();

        // The program's window as a treasurer has it: maximised, its pages in
        // a navigator inside it (a page's window is not the navigator).
        QWidget principale;
        auto *colonne = new QVBoxLayout(&principale);
        colonne->setContentsMargins(0, 0, 0, 0);
        auto *nav = new ui::Navigateur(&principale);
        colonne->addWidget(nav);
        pages::zoneMessages(nav);
        nav->definirRacine(new ui::Page);
        // As the program opens it: its remembered size, then maximised.
        principale.resize(ecran.size() * 3 / 4);
        principale.showMaximized();
        QTRY_VERIFY(principale.windowHandle() && principale.windowHandle()->isExposed());
        QTRY_VERIFY2(principale.isMaximized() && reel(&principale) && reel(&principale)->cadre == ecran,
            qPrintable(dialogues_fenetres::decrire(reel(&principale) ? reel(&principale)->cadre : QRect())));

        std::optional<QCoro::Task<>> tache;
        QString nomDialogue;
        switch (cas) {
        case Saisie:
        case Rouvert: {
            auto *d = new ui::DialogueSaisie(
                nav->courante(), QStringLiteral("Motif"), QString(), QStringLiteral("Enregistrer"));
            d->setObjectName(QStringLiteral("dialogueMotif"));
            d->ajouterChamp(QStringLiteral("Motif"));
            tache.emplace(sansValeur(ui::attendre(d)));
            nomDialogue = d->objectName();
            break;
        }
        case Confirmation:
            tache.emplace(sansValeur(ui::confirmer(nav->courante(), QStringLiteral("Supprimer ?"),
                QStringLiteral("Rien n'est effacé."), QStringLiteral("Supprimer"), true)));
            break;
        case Date:
            tache.emplace(sansValeur(ui::choisirDate(
                nav->courante(), QStringLiteral("Date"), QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(2026, 6, 1))));
            nomDialogue = QStringLiteral("dialogueDate");
            break;
        case Remboursement: {
            Json cible = pages::semerOrg(Json{{"id", "o1"}, {"nom", "Groupe Tujenge"}, {"devise_reference", "XAF"},
                                             {"types_organisation", {{"code", "microfinance"}}}},
                snapshotCredit());
            cible["credit_id"] = "c1";
            auto *detail =
                static_cast<CreditDetail *>(registre::creer(QStringLiteral("CreditDetail"), cible, "Crédit"));
            nav->empiler(detail);
            QTRY_VERIFY(detail->etat());
            tache.emplace(detail->rembourser(false));
            nomDialogue = QStringLiteral("dialogueRemboursement");
            break;
        }
        case RemboursementBailleur: {
            const Json org = pages::semerOrg(
                Json{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"devise_reference", "USD"}}, snapshotCaisse());
            auto *p = new BailleurPage(org, pretBailleur());
            nav->empiler(p);
            QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("rembourser")));
            p->findChild<QPushButton *>(QStringLiteral("rembourser"))->click();
            nomDialogue = QStringLiteral("dialogueFondsBailleur");
            break;
        }
        case Depense: {
            const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"devise_reference", "USD"},
                                                 {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}},
                snapshotCaisse());
            auto *p = new CaissePage(org);
            QSignalSpy affichee(p, &PageOrg::affichee);
            nav->empiler(p);
            QTRY_VERIFY(!affichee.isEmpty());
            QTest::keyClick(p, Qt::Key_D, Qt::ControlModifier);
            nomDialogue = QStringLiteral("dialogueDepense");
            break;
        }
        case ChoixRole: {
            const QString uid = m_serveur->creerCompte(
                QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"), Json{{"nom", "Awa Kasongo"}});
            attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
            const Json org{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(uid)}};
            m_serveur->semer("organisations", org);
            auto *p = new EquipePage(pages::semerOrg(org, Json{{"equipe", Json::array()}, {"roles", Json::array()}}));
            nav->empiler(p);
            QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("inviter")));
            tache.emplace(p->inviter());
            nomDialogue = QStringLiteral("dialogueInviter");
            break;
        }
        default: QFAIL("cas inconnu");
        }

        QPointer<QDialog> d;
        QTRY_VERIFY((d = ouvert(nomDialogue)));
        QTRY_VERIFY(d->windowHandle() && d->windowHandle()->isExposed());
        QString f;
        QTRY_VERIFY2((f = faute(d, &principale, ecran)).isEmpty(), qPrintable(nom + QStringLiteral(" : ") + f));
        QPointer<QDialog> dessus;
        if (cas == Rouvert) {
            // Hidden (the lock), then shown again: mapped and framed anew.
            d->hide();
            QTRY_VERIFY(!d->windowHandle()->isExposed());
            d->show();
            QTRY_VERIFY(d->windowHandle()->isExposed());
            QTRY_VERIFY2((f = faute(d, &principale, ecran)).isEmpty(), qPrintable(nom + QStringLiteral(" : ") + f));
        }
        if (cas == ChoixRole) {
            // The picker runs over the invitation form: centred over it.
            auto *role = d->findChild<QPushButton *>(QStringLiteral("role"));
            QVERIFY(role);
            role->click();
            QTRY_VERIFY((dessus = ouvert(QStringLiteral("choixRole"))));
            QTRY_VERIFY(dessus->windowHandle() && dessus->windowHandle()->isExposed());
            QTRY_VERIFY2((f = faute(dessus, d, ecran)).isEmpty(), qPrintable(nom + QStringLiteral(" : ") + f));
        }
        // The screen as the X server holds it (a round trip to it: a
        // configure the window manager sent meanwhile is read after).
        const QString chemin = QStringLiteral(NUVRA_BUILD_DIR "/screenshots/dialogue_%1_%2x%3.png")
                                   .arg(nom)
                                   .arg(ecran.width())
                                   .arg(ecran.height());
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(chemin));
        QCoreApplication::processEvents();
        f = faute(d, &principale, ecran);
        QVERIFY2(f.isEmpty(), qPrintable(nom + QStringLiteral(" après coup : ") + f));
        if (dessus) {
            f = faute(dessus, d, ecran);
            QVERIFY2(f.isEmpty(), qPrintable(nom + QStringLiteral(" après coup : ") + f));
            dessus->reject();
            QTRY_VERIFY(!dessus || !dessus->isVisible());
        }
        d->reject();
        QTRY_VERIFY(!d || !d->isVisible());
        if (tache)
            attendre(std::move(*tache));
    }

private:
    const dialogues_fenetres::Affichage &m_affichage;
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

int main(int argc, char **argv)
{
    using namespace dialogues_fenetres;
    const QString taille = qEnvironmentVariable(kEcran);
    if (taille.isEmpty()) {
        // One run per screen size, each with its own X server.
        QCoreApplication app(argc, argv);
        int echecs = 0;
        for (const char *t : {"1280x800", "1920x1080"}) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kEcran), QString::fromLatin1(t));
            run.setProcessEnvironment(env);
            run.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
            if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
                ++echecs;
        }
        return echecs;
    }
    Affichage affichage;
    demarrer(affichage, taille);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDialoguesFenetres t(affichage);
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dialogues_fenetres.moc"
