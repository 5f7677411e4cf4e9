// A free text field bounded as the server counts: characters, one-line and
// several-line fields alike. What is pasted beyond the bound is left out
// with a sentence saying how much, never half a character; a counter shows
// from 90 % of the bound; a text stored longer is kept whole.
#include "base/theme.h"
#include "platform/ui/champ_borne.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "support/environnement.h"
#include "support/pages.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace bornes_champs {

const QString kSourire = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
// A family: five characters (three people joined by two joiners) seen as one.
const QString kFamille = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");

QString fois(const QString &s, int n)
{
    QString r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// A one-line or several-line field in a window of its own, laid out.
struct Fenetre
{
    QWidget fenetre;
    QWidget *champ = nullptr;

    Fenetre(bool plusieursLignes, const QString &existant)
    {
        auto *v = new QVBoxLayout(&fenetre);
        if (plusieursLignes)
            champ = new QPlainTextEdit(existant, &fenetre);
        else
            champ = new QLineEdit(existant, &fenetre);
        v->addWidget(champ);
        fenetre.resize(500, 300);
        fenetre.show();
    }
    QString texte() const
    {
        if (auto *l = qobject_cast<QLineEdit *>(champ))
            return l->text();
        return static_cast<QPlainTextEdit *>(champ)->toPlainText();
    }
    // Pastes t at position (UTF-16 units), as the person would.
    void coller(const QString &t, int position)
    {
        QApplication::clipboard()->setText(t);
        champ->setFocus();
        if (auto *l = qobject_cast<QLineEdit *>(champ)) {
            l->setCursorPosition(position);
            l->paste();
            return;
        }
        auto *p = static_cast<QPlainTextEdit *>(champ);
        QTextCursor c = p->textCursor();
        c.setPosition(position);
        p->setTextCursor(c);
        p->paste();
    }
    QString ligne(const char *nom) const
    {
        auto *l = fenetre.findChild<QLabel *>(QString::fromLatin1(nom));
        return l && l->isVisible() ? l->text() : QString();
    }
};

class TestBornesChamps : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> m_env;

private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    // A paste into a field holding existant, at position: what the field
    // holds then, and the sentence under it.
    void coller_data()
    {
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<QString>("existant");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("colle");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<QString>("avis");
        const QString a199 = fois(QStringLiteral("a"), 199), a200 = fois(QStringLiteral("a"), 200);
        QTest::newRow("200 emoji dans un nom: tous gardés")
            << "nom"
            << "" << 0 << fois(kSourire, 200) << fois(kSourire, 200) << "";
        QTest::newRow("199 lettres et un emoji: l'emoji entier") << "nom"
                                                                 << "" << 0 << a199 + kSourire << a199 + kSourire << "";
        QTest::newRow("200 lettres et un emoji: l'emoji laissé entier")
            << "nom"
            << "" << 0 << a200 + kSourire << a200 << "1 caractère laissé de côté : 200 caractères au plus.";
        QTest::newRow("600 collés dans une note")
            << "note"
            << "" << 0 << fois(QStringLiteral("é"), 600) << fois(QStringLiteral("é"), 500)
            << "100 caractères laissés de côté : 500 caractères au plus.";
        QTest::newRow("une famille sur deux places: laissée entière")
            << "note" << fois(QStringLiteral("x"), 498) << 498 << kFamille << fois(QStringLiteral("x"), 498)
            << "5 caractères laissés de côté : 500 caractères au plus.";
        QTest::newRow("collé au milieu: le début et la fin gardés")
            << "motif" << fois(QStringLiteral("x"), 495) + QStringLiteral("FIN") << 495 << QStringLiteral("abcdef")
            << fois(QStringLiteral("x"), 495) + QStringLiteral("abFIN")
            << "4 caractères laissés de côté : 500 caractères au plus.";
        QTest::newRow("texte gardé plus long que la borne: rien de plus")
            << "nom" << fois(QStringLiteral("b"), 250) << 250 << QStringLiteral("c") << fois(QStringLiteral("b"), 250)
            << "1 caractère laissé de côté : 200 caractères au plus.";
    }
    void coller()
    {
        QFETCH(QString, colonne);
        QFETCH(QString, existant);
        QFETCH(int, position);
        QFETCH(QString, colle);
        QFETCH(QString, attendu);
        QFETCH(QString, avis);
        for (const bool plusieurs : {false, true}) {
            Fenetre f(plusieurs, existant);
            ui::BorneTexte *b = ui::bornerChamp(f.champ, colonne.toStdString());
            QVERIFY(b);
            f.coller(colle, position);
            QCOMPARE(f.texte(), attendu);
            QCOMPARE(b->avis(), avis);
            QCOMPARE(f.ligne("avisBorne"), avis);
            // Nothing half of a character.
            QVERIFY(!f.texte().isEmpty() ? !f.texte().back().isHighSurrogate() : true);
            if (!avis.isEmpty()) {
                // The next change that leaves nothing out takes it away.
                if (auto *l = qobject_cast<QLineEdit *>(f.champ))
                    l->backspace();
                else
                    static_cast<QPlainTextEdit *>(f.champ)->textCursor().deletePreviousChar();
                QCOMPARE(b->avis(), QString());
                QCOMPARE(f.ligne("avisBorne"), QString());
            }
        }
    }

    // A paste over a name's bound into a field that rewrites what is
    // typed (capitals to each word, capitals throughout) or not: what is
    // kept, and the sentence counting what was left out, still there once
    // the field has answered and the event loop has turned; a letter with
    // its combining accent at the bound is kept or left out whole.
    void collerMisEnForme_data()
    {
        QTest::addColumn<QString>("forme");
        QTest::addColumn<QString>("colle");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<QString>("avis");
        const QString accent = QStringLiteral("e\u0301");
        struct Cas
        {
            const char *nom;
            QString colle;
            // What is kept as pasted, with capitals to each word, in capitals.
            QString brut, mots, capitales;
            int laisses;
        };
        const QList<Cas> cas = {
            {"600 en minuscules", fois(QStringLiteral("marie "), 100),
                fois(QStringLiteral("marie "), 33) + QStringLiteral("ma"),
                fois(QStringLiteral("Marie "), 33) + QStringLiteral("Ma"),
                fois(QStringLiteral("MARIE "), 33) + QStringLiteral("MA"), 400},
            {"198 lettres et xyz", fois(QStringLiteral("a"), 198) + QStringLiteral("xyz"),
                fois(QStringLiteral("a"), 198) + QStringLiteral("xy"),
                QStringLiteral("A") + fois(QStringLiteral("a"), 197) + QStringLiteral("xy"),
                fois(QStringLiteral("A"), 198) + QStringLiteral("XY"), 1},
            {"600 avec les capitales", fois(QStringLiteral("Marie "), 100),
                fois(QStringLiteral("Marie "), 33) + QStringLiteral("Ma"),
                fois(QStringLiteral("Marie "), 33) + QStringLiteral("Ma"),
                fois(QStringLiteral("MARIE "), 33) + QStringLiteral("MA"), 400},
            {"accent combinant sur la borne: laissé avec sa lettre",
                fois(QStringLiteral("a"), 199) + accent + QStringLiteral("z"), fois(QStringLiteral("a"), 199),
                QStringLiteral("A") + fois(QStringLiteral("a"), 198), fois(QStringLiteral("A"), 199), 3},
            {"accent combinant juste avant la borne: gardé avec sa lettre",
                fois(QStringLiteral("a"), 198) + accent + QStringLiteral("z"), fois(QStringLiteral("a"), 198) + accent,
                QStringLiteral("A") + fois(QStringLiteral("a"), 197) + accent,
                fois(QStringLiteral("A"), 198) + QStringLiteral("E\u0301"), 1},
        };
        for (const Cas &c : cas) {
            const QString avis = ui::phraseCoupe(c.laisses, 200);
            QTest::addRow("%s, une ligne", c.nom) << "" << c.colle << c.brut << avis;
            QTest::addRow("%s, plusieurs lignes", c.nom) << "lignes" << c.colle << c.brut << avis;
            QTest::addRow("%s, capitale à chaque mot", c.nom) << "mots" << c.colle << c.mots << avis;
            QTest::addRow("%s, en capitales", c.nom) << "capitales" << c.colle << c.capitales << avis;
        }
    }
    void collerMisEnForme()
    {
        QFETCH(QString, forme);
        QFETCH(QString, colle);
        QFETCH(QString, attendu);
        QFETCH(QString, avis);
        Fenetre f(forme == u"lignes", QString());
        ui::BorneTexte *b = ui::bornerChamp(f.champ, "nom");
        // Made before or after the bound, as the forms do.
        if (forme == u"mots")
            ui::majusculesAuxMots(static_cast<QLineEdit *>(f.champ));
        else if (forme == u"capitales")
            ui::majusculesEnSaisie(static_cast<QLineEdit *>(f.champ));
        f.coller(colle, 0);
        QCOMPARE(f.texte(), attendu);
        QCOMPARE(b->avis(), avis);
        QCOMPARE(f.ligne("avisBorne"), avis);
        // The turn of the event loop that ends the gesture leaves it said.
        QCoreApplication::sendPostedEvents(b, QEvent::MetaCall);
        QCOMPARE(b->avis(), avis);
        QCOMPARE(f.ligne("avisBorne"), avis);
        // A text the program puts in afterwards takes it away.
        if (auto *l = qobject_cast<QLineEdit *>(f.champ)) {
            l->setText(QStringLiteral("Marie"));
            QCOMPARE(b->avis(), QString());
            QCOMPARE(f.ligne("avisBorne"), QString());
        }
    }

    // A sentence wider than its window: it wraps onto the lines it needs,
    // none cut, and the field above keeps its line's height, in a window
    // shown at its smallest.
    void phraseEntiere()
    {
        Fenetre f(false, QString());
        f.fenetre.resize(200, 40);
        ui::BorneTexte *b = ui::bornerChamp(f.champ, "motif");
        f.coller(fois(QStringLiteral("motif "), 100), 0);
        QCOMPARE(b->avis(), QStringLiteral("100 caractères laissés de côté : 500 caractères au plus."));
        auto *avis = f.fenetre.findChild<QLabel *>(QStringLiteral("avisBorne"));
        QVERIFY(avis && avis->wordWrap());
        f.fenetre.resize(f.fenetre.minimumSize());
        const auto entiers = [&]() {
            return avis->isVisible() && avis->height() >= avis->heightForWidth(avis->width())
                && avis->heightForWidth(avis->width()) > avis->fontMetrics().lineSpacing()
                && f.champ->height() >= f.champ->minimumSizeHint().height()
                && avis->parentWidget()->rect().contains(avis->geometry())
                && f.fenetre.rect().contains(avis->parentWidget()->geometry());
        };
        QTRY_VERIFY2(entiers(),
            qPrintable(QStringLiteral("phrase %1x%2 pour %3, champ %4")
                           .arg(avis->width())
                           .arg(avis->height())
                           .arg(avis->heightForWidth(avis->width()))
                           .arg(f.champ->height())));
        QVERIFY(pages::capturer(&f.fenetre, QStringLiteral("borne_phrase_etroite")));
    }

    // The counter: nothing below 90 % of the bound, "450/500" from there,
    // counted in characters.
    void compteur()
    {
        for (const bool plusieurs : {false, true}) {
            Fenetre f(plusieurs, fois(kSourire, 449));
            ui::BorneTexte *b = ui::bornerChamp(f.champ, "note");
            QCOMPARE(b->compteur(), QString());
            QCOMPARE(f.ligne("compteurBorne"), QString());
            f.coller(QStringLiteral("z"), int(f.texte().size()));
            QCOMPARE(b->compteur(), QStringLiteral("450/500"));
            QCOMPARE(f.ligne("compteurBorne"), QStringLiteral("450/500"));
            QVERIFY(pages::capturer(&f.fenetre,
                plusieurs ? QStringLiteral("borne_compteur_lignes") : QStringLiteral("borne_compteur_ligne")));
        }
        // The notice and the counter read at 4.5:1 on the window's ground,
        // in either palette.
        for (const QString &palette : {QStringLiteral("clair"), QStringLiteral("sombre")}) {
            theme::pal = theme::palettes().value(palette);
            ui::appliquerStyle(theme::pal, 1.0);
            Fenetre f(true, fois(QStringLiteral("a"), 499));
            ui::bornerChamp(f.champ, "note");
            f.coller(QStringLiteral("bcd"), 499);
            QCOMPARE(f.ligne("compteurBorne"), QStringLiteral("500/500"));
            QVERIFY(!f.ligne("avisBorne").isEmpty());
            for (const QColor &fond : {theme::pal.couleurFond, theme::pal.beige})
                QVERIFY(pages::textesLisiblesSur(ui::BorneTexte::de(f.champ)->ligne(), fond));
            QVERIFY(pages::capturer(&f.fenetre, QStringLiteral("borne_avis_") + palette));
        }
        // A column without a bound: nothing installed.
        QLineEdit libre;
        QCOMPARE(ui::bornerChamp(&libre, "reference"), nullptr);
    }
};

} // namespace bornes_champs

using bornes_champs::TestBornesChamps;
QTEST_MAIN(TestBornesChamps)
#include "tst_bornes_champs.moc"
