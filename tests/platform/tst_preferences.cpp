// The preferences store: typed values, key listing, removal, and what a crash
// in the middle of a burst of writes leaves behind.
#include "platform/preferences.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "support/delais.h"
#include "support/numerote.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

using Retraits = QList<QPair<QString, qint64>>;
using Ajouts = QList<Preferences::ChangementLignes::Ajout>;

namespace {
// The permission bits of a path ("700", "600"…), or "" when it is missing.
QString mode(const QString &chemin)
{
    struct stat s;
    if (::stat(QFile::encodeName(chemin).constData(), &s) != 0)
        return {};
    return QString::number(s.st_mode & 0777, 8);
}
} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    // The store may hold the session's tokens: its folder and files are the
    // owner's only, also when the process would create them readable by all,
    // and a store left readable by an earlier version is made private.
    void fichiersPrives()
    {
        QTemporaryDir d;
        const mode_t avant = ::umask(022);
        const QString chemin = d.filePath(QStringLiteral("Velmor/Nuvra/preferences.sqlite"));
        Preferences::ouvrir(chemin);
        Preferences::instance().ecrireTexte(QStringLiteral("session"), QStringLiteral("jeton"));
        QCOMPARE(mode(d.filePath(QStringLiteral("Velmor"))), QStringLiteral("700"));
        QCOMPARE(mode(d.filePath(QStringLiteral("Velmor/Nuvra"))), QStringLiteral("700"));
        QCOMPARE(mode(chemin), QStringLiteral("600"));
        QCOMPARE(mode(chemin + QStringLiteral("-wal")), QStringLiteral("600"));
        QCOMPARE(mode(chemin + QStringLiteral("-shm")), QStringLiteral("600"));
        Preferences::fermer();
        ::chmod(QFile::encodeName(chemin).constData(), 0644);
        Preferences::ouvrir(chemin);
        QCOMPARE(mode(chemin), QStringLiteral("600"));
        QCOMPARE(*Preferences::instance().texte(QStringLiteral("session")), QStringLiteral("jeton"));
        Preferences::fermer();
        // A folder that already exists is not changed.
        QVERIFY(QDir(d.path()).mkdir(QStringLiteral("partage")));
        ::chmod(QFile::encodeName(d.filePath(QStringLiteral("partage"))).constData(), 0755);
        Preferences::ouvrir(d.filePath(QStringLiteral("partage/p.sqlite")));
        Preferences::fermer();
        QCOMPARE(mode(d.filePath(QStringLiteral("partage"))), QStringLiteral("755"));
        QCOMPARE(mode(d.filePath(QStringLiteral("partage/p.sqlite"))), QStringLiteral("600"));
        ::umask(avant);
    }

    // A store left by an earlier version in the application's own folder,
    // folder and files readable by all: the folder is made the owner's only
    // with its files. A store elsewhere leaves its folder as it is.
    void dossierDUnAncienStock()
    {
        QTemporaryDir d;
        const QByteArray donnees = qgetenv("XDG_DATA_HOME"), nomme = qgetenv("NUVRA_PREFERENCES");
        const QString organisation = QCoreApplication::organizationName(),
                      application = QCoreApplication::applicationName();
        const auto remettre = qScopeGuard([&] {
            Preferences::fermer();
            qputenv("XDG_DATA_HOME", donnees);
            qputenv("NUVRA_PREFERENCES", nomme);
            QCoreApplication::setOrganizationName(organisation);
            QCoreApplication::setApplicationName(application);
        });
        qputenv("XDG_DATA_HOME", QFile::encodeName(d.path()));
        qunsetenv("NUVRA_PREFERENCES");
        QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
        QCoreApplication::setApplicationName(QStringLiteral("Nuvra"));
        const QString dossier = d.filePath(QStringLiteral("Velmor/Nuvra"));
        QCOMPARE(Preferences::cheminParDefaut(), dossier + QStringLiteral("/preferences.sqlite"));
        const auto ancien = [](const QString &stock) {
            Preferences::ouvrir(stock);
            Preferences::instance().ecrireTexte(QStringLiteral("session"), QStringLiteral("jeton"));
            Preferences::fermer();
            for (const QString &f : {stock, stock + QStringLiteral("-wal"), stock + QStringLiteral("-shm")})
                ::chmod(QFile::encodeName(f).constData(), 0644);
            ::chmod(QFile::encodeName(QFileInfo(stock).absolutePath()).constData(), 0755);
        };
        ancien(Preferences::cheminParDefaut());
        QCOMPARE(*Preferences::instance().texte(QStringLiteral("session")), QStringLiteral("jeton"));
        QCOMPARE(mode(dossier), QStringLiteral("700"));
        QCOMPARE(mode(Preferences::cheminParDefaut()), QStringLiteral("600"));
        Preferences::fermer();
        QVERIFY(QDir(d.path()).mkdir(QStringLiteral("partage")));
        const QString ailleurs = d.filePath(QStringLiteral("partage/preferences.sqlite"));
        ancien(ailleurs);
        Preferences::ouvrir(ailleurs);
        QCOMPARE(mode(d.filePath(QStringLiteral("partage"))), QStringLiteral("755"));
        QCOMPARE(mode(ailleurs), QStringLiteral("600"));
    }

    // A full disk: the write is refused with its cause in French, and what
    // the store held before is all there.
    void disquePlein()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        Preferences::ouvrir(chemin);
        auto &p = Preferences::instance();
        p.ecrireTexte(QStringLiteral("avant"), QStringLiteral("gardé"));
        QString connexion;
        for (const QString &n : QSqlDatabase::connectionNames())
            if (n.startsWith(QLatin1String("nuvra_prefs_")))
                connexion = n;
        {
            // The store may not grow any more, as on a disk without space.
            QSqlQuery q(QSqlDatabase::database(connexion));
            QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
            const int pages = q.value(0).toInt();
            QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        }
        try {
            p.ecrireTexte(QStringLiteral("gros"), QString(200000, QLatin1Char('x')));
            QFAIL("écriture acceptée");
        } catch (const ErreurDisquePlein &e) {
            QCOMPARE(horsligne::lisible(e),
                QStringLiteral(
                    "Espace disque insuffisant : libère de la place sur le disque de l'ordinateur, puis réessaie. Rien n'a été perdu."));
        }
        QVERIFY(!p.contient(QStringLiteral("gros")));
        QCOMPARE(*p.texte(QStringLiteral("avant")), QStringLiteral("gardé"));
        // Any other refusal keeps the general sentence.
        QCOMPARE(horsligne::lisible(ErreurStockage(QStringLiteral("constraint failed"))),
            QStringLiteral("Une erreur est survenue. Réessaie."));
        Preferences::fermer();
    }

    // Which refusals of the store are told as a lack of room: SQLite's
    // result code (an extended one too), at the opening or at a write, and
    // the room left on the disk.
    void manqueDePlace_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("ouverture");
        QTest::addColumn<qint64>("libre");
        QTest::addColumn<bool>("attendu");
        const qint64 beaucoup = qint64(50) << 30, peu = 4096;
        QTest::newRow("disque plein") << 13 << false << beaucoup << true;
        QTest::newRow("entrée-sortie, disque presque plein") << 10 << false << peu << true;
        QTest::newRow("entrée-sortie, de la place") << 10 << false << beaucoup << false;
        QTest::newRow("entrée-sortie, place inconnue") << 10 << false << qint64(-1) << false;
        QTest::newRow("index partagé non agrandi à l'ouverture") << (10 | (19 << 8)) << true << beaucoup << true;
        QTest::newRow("fichier non créé à l'ouverture") << 14 << true << beaucoup << true;
        QTest::newRow("pas une base") << 26 << true << peu << false;
        QTest::newRow("contrainte") << 19 << false << peu << false;
    }
    void manqueDePlace()
    {
        QFETCH(int, code);
        QFETCH(bool, ouverture);
        QFETCH(qint64, libre);
        QFETCH(bool, attendu);
        QCOMPARE(Preferences::manqueDePlace(code, ouverture, libre), attendu);
    }

    void valeursTypees()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        Preferences::ouvrir(chemin);
        auto &p = Preferences::instance();
        p.ecrireTexte(QStringLiteral("t"), QStringLiteral("é\"'; DROP TABLE preferences;--"));
        p.ecrireBooleen(QStringLiteral("b"), true);
        p.ecrireEntier(QStringLiteral("i"), 9007199254740993LL);
        p.ecrireDecimal(QStringLiteral("d"), 0.1);
        p.ecrireTextes(QStringLiteral("l"), {QStringLiteral("situation"), QStringLiteral("équipe")});
        p.ecrireTexte(QStringLiteral("x"), QStringLiteral("1"));
        p.retirer(QStringLiteral("x"));
        Preferences::ouvrir(chemin); // as after a restart
        auto &q = Preferences::instance();
        QCOMPARE(*q.texte(QStringLiteral("t")), QStringLiteral("é\"'; DROP TABLE preferences;--"));
        QCOMPARE(*q.booleen(QStringLiteral("b")), true);
        QCOMPARE(*q.entier(QStringLiteral("i")), 9007199254740993LL);
        QCOMPARE(*q.decimal(QStringLiteral("d")), 0.1);
        QCOMPARE(*q.textes(QStringLiteral("l")), (QStringList{"situation", "équipe"}));
        QVERIFY(!q.texte(QStringLiteral("b"))); // a value of another type reads as absent
        // The same text read as its UTF-8 bytes.
        QCOMPARE(*q.texteUtf8(QStringLiteral("t")), std::string("é\"'; DROP TABLE preferences;--"));
        QVERIFY(!q.texteUtf8(QStringLiteral("b")));
        QVERIFY(!q.texteUtf8(QStringLiteral("x")));
        QVERIFY(!q.contient(QStringLiteral("x")));
        QCOMPARE(q.cles(), (QStringList{"t", "b", "i", "d", "l"}));
        Preferences::fermer();
    }

    // The number of rows of a list after a series of changes, each one
    // transaction ("+a3": row 3 added to a, "-a0": row 0 removed, "va": a
    // emptied, "ta": a's key set to a text, "ra": a's key removed), each
    // giving the lists it changed with their new number of rows: the count
    // follows the rows, also after the store is opened again, whatever the
    // key held before ("-": not a list of rows).
    void nombreDeLignes_data()
    {
        QTest::addColumn<QStringList>("etapes");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("créée") << QStringList{"+a0 +a1 +a2"} << "a:3 b:-";
        QTest::newRow("déplacements un par un") << QStringList{"+a0 +a1 +a2", "-a0 +b0", "-a1 +b1"} << "a:1 b:2";
        QTest::newRow("tout déplacé") << QStringList{"+a0 +a1", "-a0 +b0", "-a1 +b1"} << "a:0 b:2";
        QTest::newRow("vidée puis remplie") << QStringList{"+a0 +a1 +a2", "va +a5"} << "a:1 b:-";
        QTest::newRow("devenue un texte") << QStringList{"+a0 +a1", "ta"} << "a:- b:-";
        QTest::newRow("texte redevenu liste") << QStringList{"+a0 +a1", "ta", "va +a0"} << "a:1 b:-";
        QTest::newRow("clé retirée") << QStringList{"+a0 +a1", "-a0 +b0", "ra"} << "a:- b:1";
        QTest::newRow("clé retirée puis liste") << QStringList{"+a0 +a1", "ra", "+a4"} << "a:1 b:-";
    }
    void nombreDeLignes()
    {
        QFETCH(QStringList, etapes);
        QFETCH(QString, attendu);
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        Preferences::ouvrir(chemin);
        QHash<QString, QSet<qint64>> rangs;
        for (const QString &etape : etapes) {
            Preferences::ChangementLignes c;
            QStringList touchees;
            for (const QString &pas : etape.split(QLatin1Char(' '))) {
                const QString liste = pas.mid(1, 1);
                const qint64 rang = pas.mid(2).toLongLong();
                if (pas.startsWith(QLatin1Char('t'))) {
                    c.textes.append({liste, QStringLiteral("texte")});
                    rangs.remove(liste);
                    continue;
                }
                if (pas.startsWith(QLatin1Char('r'))) {
                    Preferences::instance().retirer(liste);
                    rangs.remove(liste);
                    continue;
                }
                if (pas.startsWith(QLatin1Char('v'))) {
                    c.videes.append(liste);
                    rangs[liste].clear();
                } else if (pas.startsWith(QLatin1Char('+'))) {
                    c.ajouts.append({liste, rang, QString(), QByteArray("x")});
                    rangs[liste].insert(rang);
                } else {
                    c.retraits.append({liste, rang});
                    rangs[liste].remove(rang);
                }
                if (!touchees.contains(liste))
                    touchees << liste;
            }
            for (const QString &liste : touchees)
                c.nombres.append({liste, qint64(rangs.value(liste).size())});
            c.durable = false;
            Preferences::instance().ecrireLignes(c);
        }
        const auto lu = [] {
            QStringList out;
            for (const char *nom : {"a", "b"}) {
                const auto n = Preferences::instance().nombreLignes(QString::fromLatin1(nom));
                out << QString::fromLatin1(nom) + QLatin1Char(':') + (n ? QString::number(*n) : QStringLiteral("-"));
            }
            return out.join(QLatin1Char(' '));
        };
        QCOMPARE(lu(), attendu);
        Preferences::ouvrir(chemin); // as after a restart
        QCOMPARE(lu(), attendu);
        Preferences::fermer();
    }

    // Rows read in parts, straight into the caller's memory, over more bytes
    // than the store maps (the rest read page by page): every byte as
    // written, on either side of the map's end.
    void lectureEnParties()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        Preferences::ouvrir(chemin);
        constexpr int kLignes = 6;
        constexpr int kTaille = 3 << 20;
        Preferences::ChangementLignes c;
        for (int i = 0; i < kLignes; ++i) {
            QByteArray v(kTaille, Qt::Uninitialized);
            for (int k = 0; k < kTaille; ++k)
                v[k] = char((k * 7 + i * 13) & 0xff);
            c.ajouts.append({QStringLiteral("l"), i, QString(), v});
        }
        c.nombres.append({QStringLiteral("l"), kLignes});
        Preferences::instance().ecrireLignes(c);
        Preferences::ouvrir(chemin); // the rows in the store's file, as after a restart
        {
            Preferences::LecteurLignes lecteur(Preferences::instance(), QStringLiteral("l"));
            QCOMPARE(lecteur.reperes().size(), kLignes);
            QByteArray lu(kTaille, Qt::Uninitialized);
            for (const auto &r : lecteur.reperes()) {
                // Two parts of unequal sizes, the second over the middle.
                lecteur.lire(r, 0, kTaille / 3, lu.data());
                lecteur.lire(r, kTaille / 3, kTaille - kTaille / 3, lu.data() + kTaille / 3);
                QCOMPARE(lu, c.ajouts[int(r.rang)].valeur);
            }
        }
        Preferences::fermer();
    }

    // Rows of lists: a change that removes one row and adds one (a move from
    // list to list) rewrites the removed row; the rows read back are those
    // of removing then adding, also right after the store is opened again
    // (its statements are prepared anew for the new connection).
    void lignesChangees_data()
    {
        QTest::addColumn<Retraits>("retraits");
        QTest::addColumn<Ajouts>("ajouts");
        QTest::addColumn<QString>("attendu");
        const auto ajout = [](const char *liste, qint64 rang, const char *v) {
            return Preferences::ChangementLignes::Ajout{
                QString::fromLatin1(liste), rang, QString::fromLatin1(v), QByteArray(v)};
        };
        QTest::newRow("vers une autre liste")
            << Retraits{{"a", 0}} << Ajouts{ajout("b", 1, "x")} << "a:1=a1,2=a2 b:0=b0,1=x";
        QTest::newRow("même rang réécrit")
            << Retraits{{"a", 1}} << Ajouts{ajout("a", 1, "y")} << "a:0=a0,1=y,2=a2 b:0=b0";
        QTest::newRow("rang retiré absent")
            << Retraits{{"a", 9}} << Ajouts{ajout("b", 1, "x")} << "a:0=a0,1=a1,2=a2 b:0=b0,1=x";
        QTest::newRow("rang d'arrivée occupé")
            << Retraits{{"a", 0}} << Ajouts{ajout("b", 0, "z")} << "a:1=a1,2=a2 b:0=z";
        QTest::newRow("deux retraits, un ajout")
            << Retraits{{"a", 0}, {"a", 1}} << Ajouts{ajout("a", 1, "p")} << "a:1=p,2=a2 b:0=b0";
        QTest::newRow("un retrait, deux ajouts")
            << Retraits{{"a", 2}} << Ajouts{ajout("b", 1, "q"), ajout("a", 2, "r")} << "a:0=a0,1=a1,2=r b:0=b0,1=q";
    }
    void lignesChangees()
    {
        QFETCH(Retraits, retraits);
        QFETCH(Ajouts, ajouts);
        QFETCH(QString, attendu);
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        const auto lu = [] {
            QStringList listes;
            for (const char *nom : {"a", "b"}) {
                QStringList lignes;
                for (const auto &l : Preferences::instance().lignes(QString::fromLatin1(nom)))
                    lignes << QStringLiteral("%1=%2").arg(l.rang).arg(QString::fromUtf8(l.valeur));
                listes << QString::fromLatin1(nom) + QLatin1Char(':') + lignes.join(QLatin1Char(','));
            }
            return listes.join(QLatin1Char(' '));
        };
        Preferences::ouvrir(chemin);
        Preferences::ChangementLignes debut;
        for (qint64 r : {0, 1, 2})
            debut.ajouts.append({QStringLiteral("a"), r, QString(), QByteArray("a") + QByteArray::number(r)});
        debut.ajouts.append({QStringLiteral("b"), 0, QString(), QByteArray("b0")});
        Preferences::instance().ecrireLignes(debut);
        Preferences::ouvrir(chemin);
        Preferences::ChangementLignes c;
        c.retraits = retraits;
        c.ajouts = ajouts;
        c.durable = false;
        Preferences::instance().ecrireLignes(c);
        QCOMPARE(lu(), attendu);
        Preferences::ouvrir(chemin); // as after a restart
        QCOMPARE(lu(), attendu);
        Preferences::fermer();
    }

    // Rows made one at a time as they are written, each a view of one
    // buffer reused for the next: all written, in their ranks, after the
    // given ones. A row that cannot be made stops the change: nothing of it
    // is kept, and the store takes the next write as usual.
    void lignesProduites()
    {
        QTemporaryDir d;
        Preferences::ouvrir(d.filePath(QStringLiteral("p.sqlite")));
        auto &p = Preferences::instance();
        const auto lu = [] {
            QStringList lignes;
            for (const auto &l : Preferences::instance().lignes(QStringLiteral("a")))
                lignes << QStringLiteral("%1=%2").arg(l.rang).arg(QString::fromUtf8(l.valeur));
            return lignes.join(QLatin1Char(','));
        };
        const auto produites = [](int jusqua, int echec) {
            return [i = 0, jusqua, echec, tampon = std::string()](Preferences::ChangementLignes::Ajout &a) mutable {
                if (i == echec)
                    throw std::runtime_error("ligne impossible");
                if (i == jusqua)
                    return false;
                tampon = numerote("p", i);
                a.liste = QStringLiteral("a");
                a.rang = i++;
                a.valeur = QByteArray::fromRawData(tampon.data(), qsizetype(tampon.size()));
                return true;
            };
        };
        Preferences::ChangementLignes c;
        c.ajouts.append({QStringLiteral("a"), 3, QString(), QByteArray("x")});
        c.ajoutsSuivants = produites(3, -1);
        p.ecrireLignes(c);
        QCOMPARE(lu(), QStringLiteral("0=p0,1=p1,2=p2,3=x"));

        Preferences::ChangementLignes refuse;
        refuse.videes.append(QStringLiteral("a"));
        refuse.ajoutsSuivants = produites(3, 2);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, p.ecrireLignes(refuse));
        QCOMPARE(lu(), QStringLiteral("0=p0,1=p1,2=p2,3=x"));
        p.ecrireTexte(QStringLiteral("apres"), QStringLiteral("écrit"));
        Preferences::ouvrir(d.filePath(QStringLiteral("p.sqlite")));
        QCOMPARE(lu(), QStringLiteral("0=p0,1=p1,2=p2,3=x"));
        QCOMPARE(
            Preferences::instance().texte(QStringLiteral("apres")), std::optional<QString>(QStringLiteral("écrit")));
        Preferences::fermer();
    }

    // A write that may be undone by a crash of the machine leaves the
    // connection without the disk flush only until the next durable write,
    // whichever kind of write that is.
    void synchronisationSelonLEcriture()
    {
        QTemporaryDir d;
        Preferences::ouvrir(d.filePath(QStringLiteral("p.sqlite")));
        auto &p = Preferences::instance();
        const auto mode = [] {
            // The store's one connection (an earlier store's is gone).
            const QStringList noms = QSqlDatabase::connectionNames().filter(QStringLiteral("nuvra_prefs_"));
            if (noms.size() != 1)
                return -1;
            QSqlQuery q(QSqlDatabase::database(noms.first(), false));
            return q.exec(QStringLiteral("PRAGMA synchronous")) && q.next() ? q.value(0).toInt() : -1;
        };
        QCOMPARE(mode(), 2); // FULL
        Preferences::ChangementLignes renvoyable;
        renvoyable.ajouts.append({QStringLiteral("a"), 0, QString(), QByteArray("x")});
        renvoyable.durable = false;
        p.ecrireLignes(renvoyable);
        QCOMPARE(mode(), 1); // NORMAL
        p.ecrireLignes(renvoyable);
        QCOMPARE(mode(), 1);
        p.ecrireTexte(QStringLiteral("t"), QStringLiteral("v"));
        QCOMPARE(mode(), 2);
        p.ecrireLignes(renvoyable);
        Preferences::ChangementLignes durable = renvoyable;
        durable.durable = true;
        p.ecrireLignes(durable);
        QCOMPARE(mode(), 2);
        p.ecrireLignes(renvoyable);
        p.retirer(QStringLiteral("t"));
        QCOMPARE(mode(), 2);
        Preferences::fermer();
    }

    // A child process writes key after key through Local::ecrire and says
    // each one on its output; it is killed in the middle. Every write it had
    // reported must be there, and the store must open.
    void crashPendantLesEcritures()
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("p.sqlite"));
        QProcess enfant;
        enfant.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--ecrivain"), chemin});
        QVERIFY(enfant.waitForStarted());
        int dernier = -1;
        QByteArray tampon;
        while (dernier < 150 && enfant.waitForReadyRead(60000)) {
            tampon += enfant.readAllStandardOutput();
            const auto lignes = tampon.split('\n');
            for (int i = 0; i + 1 < lignes.size(); ++i)
                dernier = std::max(dernier, lignes[i].toInt());
            tampon = lignes.last();
        }
        QVERIFY(dernier >= 150);
        ::kill(pid_t(enfant.processId()), SIGKILL);
        enfant.waitForFinished();
        Preferences::ouvrir(chemin);
        Local::reinitialiserMemoire();
        for (int i = 0; i <= dernier; ++i) {
            const JsonPtr v = Local::lire(QStringLiteral("cle_%1").arg(i));
            QVERIFY2(v->is_object() && (*v)["n"] == i, qPrintable(QString::number(i)));
        }
        Preferences::fermer();
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--ecrivain") == 0) {
        QCoreApplication app(argc, argv);
        Preferences::ouvrir(QString::fromLocal8Bit(argv[2]));
        const Json gros = Json(std::string(20000, 'x'));
        for (int i = 0;; ++i) {
            Local::ecrire(QStringLiteral("cle_%1").arg(i), Json{{"n", i}, {"bourrage", gros}});
            printf("%d\n", i);
            fflush(stdout);
        }
    }
    QCoreApplication app(argc, argv);
    TestPreferences t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_preferences.moc"
