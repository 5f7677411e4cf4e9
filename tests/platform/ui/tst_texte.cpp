// The text kit: the roles keep their order of size and weight on every
// palette and text size, a text from outside is never read as markup, and a
// label : value row keeps its value whole and readable. The reader's text
// size is put back whoever changed the font.
#include "base/theme.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "platform/ui/texte_lignes.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The colour a label was given (the kit tints through the style sheet).
bool teinteDuKit(const QLabel *l, const QColor &c)
{
    return l->styleSheet().contains(ui::css(c));
}

// The rows of im that hold ink (differ from its top-right pixel, which the
// short texts below never reach).
int rangeesEncrees(const QImage &im)
{
    const QRgb fond = im.pixel(im.width() - 1, 0);
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (im.pixel(x, y) != fond) {
                ++n;
                break;
            }
    return n;
}

} // namespace

class TestTexte : public QObject
{
    Q_OBJECT
private slots:
    void init() { ui::appliquerStyle(theme::pal, 1.0); }
    void cleanup() { ui::appliquerStyle(theme::pal, 1.0); }

    // A heading is never smaller than body text nor a note larger, whatever
    // the reader's text size; a note is muted, a key figure in the accent.
    void hierarchie_data()
    {
        QTest::addColumn<int>("r"); // ui::Role
        QTest::addColumn<int>("ordreTaille"); // -1 smaller than body, 0 the same, 1 larger
        QTest::addColumn<bool>("gras"); // at least demi-bold
        QTest::addColumn<int>("encre"); // ui::Encre
        QTest::newRow("titre") << int(ui::Role::Titre) << 1 << true << int(ui::Encre::Texte);
        QTest::newRow("intertitre") << int(ui::Role::Intertitre) << 1 << true << int(ui::Encre::Texte);
        QTest::newRow("entete") << int(ui::Role::Entete) << 1 << true << int(ui::Encre::Texte);
        QTest::newRow("chiffre") << int(ui::Role::Chiffre) << 1 << true << int(ui::Encre::Em);
        QTest::newRow("corps") << int(ui::Role::Corps) << 0 << false << int(ui::Encre::Texte);
        QTest::newRow("valeur") << int(ui::Role::Valeur) << 0 << true << int(ui::Encre::Texte);
        QTest::newRow("fort") << int(ui::Role::Fort) << 0 << true << int(ui::Encre::Texte);
        QTest::newRow("accent") << int(ui::Role::Accent) << 0 << false << int(ui::Encre::Texte);
        QTest::newRow("note") << int(ui::Role::Note) << 0 << false << int(ui::Encre::Gris);
        QTest::newRow("petite note") << int(ui::Role::PetiteNote) << -1 << false << int(ui::Encre::Gris);
        QTest::newRow("legende") << int(ui::Role::Legende) << -1 << true << int(ui::Encre::Gris);
    }
    void hierarchie()
    {
        QFETCH(int, r);
        const auto role = ui::Role(r);
        QFETCH(int, ordreTaille);
        QFETCH(bool, gras);
        QFETCH(int, encre);
        const QColor attendue = encre == int(ui::Encre::Gris) ? theme::gris()
            : encre == int(ui::Encre::Em)                     ? theme::em()
                                                              : theme::texte();
        for (double facteur : {0.85, 1.0, 1.3}) {
            ui::appliquerStyle(theme::pal, facteur);
            QWidget hote;
            QLabel *corps = ui::texte(ui::Role::Corps, QStringLiteral("x"), &hote);
            QLabel *l = ui::texte(role, QStringLiteral("x"), &hote);
            const double t = l->font().pointSizeF(), c = corps->font().pointSizeF();
            QCOMPARE(t > c + 0.01 ? 1 : t < c - 0.01 ? -1 : 0, ordreTaille);
            QCOMPARE(l->font().weight() >= QFont::DemiBold, gras);
            // The body size follows the reader's choice of text size.
            QCOMPARE(c, ui::police(1.0).pointSizeF());
            QVERIFY2(teinteDuKit(l, attendue), qPrintable(l->styleSheet()));
        }
        // Asked for another colour, the role takes it.
        QWidget hote;
        QVERIFY(teinteDuKit(ui::texte(role, QStringLiteral("x"), &hote, theme::bord()), theme::bord()));
    }

    // The text size is set once however often it is applied, yet it comes
    // back after another size, or after a font someone else set meanwhile.
    void taillePoliceAppliquee()
    {
        ui::appliquerPalette(theme::pal, 1.0);
        ui::appliquerPalette(theme::pal, 1.0);
        const double normale = QApplication::font().pointSizeF();
        QCOMPARE(normale, ui::police(1.0).pointSizeF());
        ui::appliquerPalette(theme::pal, 1.3);
        QVERIFY(QApplication::font().pointSizeF() > normale + 0.01);
        QFont autre = QApplication::font();
        autre.setPointSizeF(normale * 2);
        autre.setItalic(true);
        QApplication::setFont(autre);
        ui::appliquerPalette(theme::pal, 1.3);
        QCOMPARE(QApplication::font().pointSizeF(), ui::police(1.0).pointSizeF());
        QVERIFY(!QApplication::font().italic());
        ui::appliquerPalette(theme::pal, 1.0);
        QCOMPARE(QApplication::font().pointSizeF(), normale);
    }

    // A member's name or a note typed elsewhere shows as typed, markup and all.
    void texteBrut()
    {
        QWidget hote;
        const QString nom = QStringLiteral("<b>Awa</b> & <a href=\"x\">lien</a>");
        auto *l = ui::texte(ui::Role::Corps, nom, &hote);
        QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(l->text(), nom);
        auto *s = ui::texte<ui::TexteSouple>(ui::Role::Note, nom, &hote);
        QCOMPARE(s->textFormat(), Qt::PlainText);
        QVERIFY(s->wordWrap());
    }

    // The value of a row stays on one line at the right and reads with its
    // label; a total sets both in bold in its colour.
    void ligneValeur_data()
    {
        QTest::addColumn<bool>("fort");
        QTest::newRow("ligne") << false;
        QTest::newRow("total") << true;
    }
    void ligneValeur()
    {
        QFETCH(bool, fort);
        QWidget hote;
        QWidget *ligne =
            ui::ligneValeur(QStringLiteral("Épargne"), QStringLiteral("12 500 CDF"), &hote, theme::em(), fort);
        QCOMPARE(ligne->objectName(), QStringLiteral("ligne"));
        QCOMPARE(ligne->accessibleName(), QStringLiteral("Épargne : 12 500 CDF"));
        auto *v = ligne->findChild<QLabel *>(QStringLiteral("valeur"));
        QVERIFY(v);
        QCOMPARE(v->text(), QStringLiteral("12 500 CDF"));
        QVERIFY(!v->wordWrap());
        QVERIFY(v->alignment() & Qt::AlignRight);
        QVERIFY(teinteDuKit(v, theme::em()));
        QCOMPARE(v->font().weight(), fort ? QFont::Bold : QFont::DemiBold);
        QLabel *libelle = nullptr;
        for (auto *l : ligne->findChildren<QLabel *>())
            if (l != v)
                libelle = l;
        QVERIFY(libelle);
        QCOMPARE(libelle->text(), QStringLiteral("Épargne"));
        QCOMPARE(teinteDuKit(libelle, theme::em()), fort);
    }

    // An accented capital keeps its whole accent in a label laid out as
    // tight as the toolkit allows: the label's rect used to stop at the
    // font's ascent and cut the accent's top ("Epargne" read at 9 pt). Each
    // label shows as many inked rows as the same text drawn with room to
    // spare, at every role's size and every text size, through the kit or
    // as a plain label.
    void accentsEntiers_data()
    {
        QTest::addColumn<int>("r"); // ui::Role, -1 for a plain QLabel, -2 for lines drawn by hand
        QTest::addColumn<QString>("t");
        QTest::newRow("note") << int(ui::Role::PetiteNote) << QStringLiteral("Épargne : 0,00 XAF");
        QTest::newRow("corps") << int(ui::Role::Corps) << QStringLiteral("À surveiller");
        QTest::newRow("valeur") << int(ui::Role::Valeur) << QStringLiteral("Équipe");
        QTest::newRow("legende") << int(ui::Role::Legende) << QStringLiteral("ÉCHÉANCE");
        QTest::newRow("entete") << int(ui::Role::Entete) << QStringLiteral("État");
        QTest::newRow("chiffre") << int(ui::Role::Chiffre) << QStringLiteral("É 12");
        QTest::newRow("plain") << -1 << QStringLiteral("Échéance");
        QTest::newRow("lignes") << -2 << QStringLiteral("Épargne\nÀ rembourser");
    }
    void accentsEntiers()
    {
        QFETCH(int, r);
        QFETCH(QString, t);
        for (double facteur : {0.85, 1.0, 1.3}) {
            ui::appliquerStyle(theme::pal, facteur);
            QWidget hote;
            hote.setAutoFillBackground(true);
            auto *col = new QVBoxLayout(&hote);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(0);
            QLabel *l = r == -1 ? new QLabel(t, &hote)
                : r == -2       ? ui::texteLignes(t, 0.86, QFont::Normal, theme::texte(), &hote)
                                : ui::texte(ui::Role(r), t, &hote);
            col->addWidget(l);
            col->addStretch(1);
            hote.resize(400, 200);
            hote.show();
            QVERIFY(QTest::qWaitForWindowExposed(&hote));
            const QImage dessin = l->grab().toImage();

            QImage large(400, l->height() + 40, QImage::Format_ARGB32);
            large.fill(dessin.pixel(dessin.width() - 1, 0));
            QPainter p(&large);
            p.setFont(l->font());
            p.setPen(l->palette().color(QPalette::WindowText));
            p.drawText(QRect(0, 20, 400, l->height()), Qt::AlignLeft | Qt::AlignTop, t);
            p.end();
            QCOMPARE(rangeesEncrees(dessin.convertToFormat(QImage::Format_ARGB32)), rangeesEncrees(large));
            QVERIFY2(l->contentsRect().top() >= ui::debordAccents(l->font()), qPrintable(t));
        }
    }

    // The spaces French keeps with a mark: a wrapped line never starts
    // with "»." or ":" alone.
    void insecables_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu"); // "~" for a non-breaking space
        QTest::newRow("guillemets") << "dans « Réglages protégés »."
                                    << "dans «~Réglages protégés~».";
        QTest::newRow("deux-points") << "Total : 5 CDF"
                                     << "Total~: 5 CDF";
        QTest::newRow("question et exclamation") << "Vraiment ? Oui !"
                                                 << "Vraiment~? Oui~!";
        QTest::newRow("point-virgule") << "un ; deux"
                                       << "un~; deux";
        QTest::newRow("sans espace") << "08:30, «x»"
                                     << "08:30, «x»";
        QTest::newRow("rien à garder") << "Épargne en parts"
                                       << "Épargne en parts";
    }
    void insecables()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        QCOMPARE(ui::insecables(texte), attendu.replace(u'~', QChar(0x00A0)));
    }

    // A card section's head: its icon, then its title.
    void carteSection()
    {
        QWidget hote;
        QWidget *tete = ui::carteSection(QStringLiteral("Caisses"), ui::Icone::Liste, &hote);
        auto *titre = tete->findChild<QLabel *>(QStringLiteral("titreSection"));
        QVERIFY(titre);
        QCOMPARE(titre->text(), QStringLiteral("Caisses"));
        QVERIFY(teinteDuKit(titre, theme::em()));
        QCOMPARE(
            ui::carteSection(QStringLiteral("Cycle"), QStringLiteral("autorenew"), &hote, QStringLiteral("titreCycle"))
                ->findChild<QLabel *>(QStringLiteral("titreCycle"))
                ->text(),
            QStringLiteral("Cycle"));
        const auto labels = tete->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        QVERIFY(!labels.first()->pixmap().isNull());
    }
};

QTEST_MAIN(TestTexte)
#include "tst_texte.moc"
