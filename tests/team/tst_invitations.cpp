// Texts for a person outside the application: the international number,
// the links of the send dialog with every outside value encoded, the
// invitation address and the three forms of the invitation text.

#include "platform/configuration.h"
#include "team/invitations.h"

#include <QtTest>
#include <QUrl>

using equipe::Invitation;

// Checks the number, link and invitation text functions of the equipe namespace by comparing their
// results with complete expected strings. Qt Test runs init() before each test function and before
// each data row, so the links are built from the same two example addresses. The two functions
// ending in _data fill tables whose rows are fetched by column name in the test of the same name.
// The remaining tests hold their cases inline, and no test relies on another having run.
class TestInvitations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a _data function before the init() of its first row. Expected addresses in the
    // tables are therefore written out in full and not computed from this configuration.
    void init()
    {
        // Only the two addresses used by the links are set; the other fields keep their defaults.
        // A change to either address must be carried into the expected strings below.
        ConfigurationApp c;
        c.site = QStringLiteral("https://nuvra.example");
        c.partageMessagerie = QStringLiteral("https://wa.example");
        ConfigurationApp::definir(c);
    }

    void numero_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("attendu"); // "-" for none
        QTest::addColumn<QString>("indicatif");
        // The separators and the leading plus go, and the country code already typed is not added
        // a second time.
        QTest::newRow("plus et espaces") << "+243 81 234 5678"
                                         << "243812345678"
                                         << "243";
        // A leading 00 counts like a plus: 00243812345678 loses its two zeros and gives
        // 243812345678. Dashes and dots are dropped like spaces.
        QTest::newRow("double zéro") << "00243-81.234.5678"
                                     << "243812345678"
                                     << "243";
        // The single national zero is replaced by the country code: 0812345678 becomes 243
        // followed by 812345678.
        QTest::newRow("zéro national") << "081 234 5678"
                                       << "243812345678"
                                       << "243";
        // Nine digits without a zero are taken as a national number and get the country code in
        // front.
        QTest::newRow("neuf chiffres") << "812345678"
                                       << "243812345678"
                                       << "243";
        // One digit more than the row above and nothing is added, so this pair of rows fixes the
        // boundary between nine and ten.
        QTest::newRow("dix chiffres tels quels") << "8123456789"
                                                 << "8123456789"
                                                 << "243";
        QTest::newRow("plus au milieu") << "81+2345678"
                                        << "812345678"
                                        << "243"; // 10 characters with the "+": kept, then the "+" goes
        QTest::newRow("plus au milieu, dix") << "812+3456789"
                                             << "8123456789"
                                             << "243";
        QTest::newRow("sept chiffres") << "1234567"
                                       << "-"
                                       << "243";
        // Seven characters as in the row above, but the leading zero makes the difference: it
        // gives way to 243, and 243123456 is accepted.
        QTest::newRow("zéro et six") << "0123456"
                                     << "243123456"
                                     << "243";
        QTest::newRow("vide") << ""
                              << "-"
                              << "243";
        QTest::newRow("lettres seules") << "abc"
                                        << "-"
                                        << "243";
        // Shows that the prefix comes from the second argument: 0712345678 with 250 gives
        // 250712345678.
        QTest::newRow("autre indicatif") << "0 7 12 34 56 78"
                                         << "250712345678"
                                         << "250";
    }
    void numero()
    {
        QFETCH(QString, tape);
        QFETCH(QString, attendu);
        QFETCH(QString, indicatif);
        const std::optional<QString> n = equipe::numeroInternational(tape, indicatif);
        // A missing result becomes "-", which lets one string column hold both outcomes; a real
        // result in this table has only digits.
        QCOMPARE(n.value_or(QStringLiteral("-")), attendu);
        // No input gives no number. The country code is left out here, so this also needs the
        // parameter to keep its default value.
        QVERIFY(!equipe::numeroInternational(std::nullopt));
    }

    // Every outside value in a link is encoded; the copied text is the
    // message as it is.
    void liensEncodes()
    {
        // Mixes characters that would break a link if left raw: & and = separate parameters, #
        // starts a fragment, % starts an escape, and there is a line break.
        const QString message = QStringLiteral("Bonjour Awa & co,\nlien : https://x.y/?a=1#z 100% ok");
        // The line break becomes %0A, a space %20 and not a plus, and the percent sign itself %25,
        // so "100%" turns into "100%25".
        const QString encode =
            QStringLiteral("Bonjour%20Awa%20%26%20co%2C%0Alien%20%3A%20https%3A%2F%2Fx.y%2F%3Fa%3D1%23z%20100%25%20ok");
        QCOMPARE(equipe::lienMessagerie(QStringLiteral("243812345678"), message),
            QStringLiteral("https://wa.example/243812345678?text=") + encode);
        // Without a number the path stays empty but the slash before the question mark remains.
        QCOMPARE(equipe::lienMessagerie(std::nullopt, message), QStringLiteral("https://wa.example/?text=") + encode);
        // The number is passed as bare digits, and the SMS link adds the plus itself, unlike the
        // messaging link above.
        QCOMPARE(equipe::lienSms(QStringLiteral("243812345678"), message),
            QStringLiteral("sms:+243812345678?&body=") + encode);
        QCOMPARE(equipe::lienSms(std::nullopt, message), QStringLiteral("sms:?&body=") + encode);
        QCOMPARE(equipe::lienCourriel(QStringLiteral("Rappel & suite"), message),
            QStringLiteral("mailto:?subject=Rappel%20%26%20suite&body=") + encode);
        // Letters, digits and - _ . ! ~ * ' ( ) stay as they are.
        QCOMPARE(equipe::lienSms(std::nullopt, QStringLiteral("a-b_c.d!e~f*g'h(i)")),
            QStringLiteral("sms:?&body=a-b_c.d!e~f*g'h(i)"));
        // The body decodes back to the message exactly.
        const QUrl u(equipe::lienCourriel(QString(), message));
        // Cutting at "&body=" is reliable because an & inside the message is already %26, so the
        // separator occurs once. FullyEncoded keeps the escapes until the single decoding step.
        QCOMPARE(
            QUrl::fromPercentEncoding(u.toString(QUrl::FullyEncoded).section(QStringLiteral("&body="), 1).toUtf8()),
            message);
        // Without a subject, one is built from the second argument; a given subject is used alone
        // and that argument is ignored.
        QCOMPARE(equipe::sujetCourriel(std::nullopt, QStringLiteral("Awa")), QStringLiteral("Invitation Nuvra · Awa"));
        QCOMPARE(equipe::sujetCourriel(QStringLiteral("Rappel"), QStringLiteral("Awa")), QStringLiteral("Rappel"));
    }

    void lienInvitation()
    {
        QCOMPARE(equipe::adressePortail(), QStringLiteral("https://nuvra.example/app/"));
        QCOMPARE(
            equipe::lienInvitation(QStringLiteral("abc123")), QStringLiteral("https://nuvra.example/app/?i=abc123"));
        // A link value can neither add a parameter nor a fragment.
        QCOMPARE(equipe::lienInvitation(QStringLiteral("a&admin=1#x y")),
            QStringLiteral("https://nuvra.example/app/?i=a%26admin%3D1%23x%20y"));
    }

    void formes_data()
    {
        QTest::addColumn<bool>("avecLien");
        QTest::addColumn<bool>("seulementLien");
        QTest::addColumn<int>("jours");
        QTest::addColumn<int>("validite");
        QTest::addColumn<QString>("attendu");
        // Shared opening, left without final punctuation because each row continues it with either
        // a full stop or ", pour N jours.".
        const QString tete =
            QStringLiteral("Bonjour Awa,\n\nTu es invité(e) à rejoindre « AVEC Umoja » dans Nuvra, comme Secrétaire");
        // In these rows + binds tighter than <<, so the opening and the rest are joined into one
        // value for the last column. A 0 in "jours" means no access duration.
        QTest::newRow("code seul") << false << false << 0 << 7
                                   << tete
                + QStringLiteral(".\n\n1. Ouvre Nuvra et touche « J'ai un code d'invitation ».\n"
                                 "2. Écris ton nom et ce code : K7QP2M\n\n"
                                 "Pas besoin d'adresse e-mail. Le code ne sert qu'une fois, sur un seul "
                                 "appareil, et reste valable 7 jours.\n\nInvitation envoyée par Bea.");
        // Without a link, the request for the link alone has no effect and the code form is used.
        // The validity of 1 also checks the singular "1 jour" beside "30 jours".
        QTest::newRow("code seul même si lien seul demandé, un jour") << false << true << 30 << 1
                                                                      << tete
                + QStringLiteral(
                    ", pour 30 jours.\n\n1. Ouvre Nuvra et touche « J'ai un code d'invitation ».\n"
                    "2. Écris ton nom et ce code : K7QP2M\n\n"
                    "Pas besoin d'adresse e-mail. Le code ne sert qu'une fois, sur un seul appareil, et reste "
                    "valable 1 jour.\n\nInvitation envoyée par Bea.");
        // The code K7QP2M must not appear in this form; the text only announces that it comes
        // separately.
        QTest::newRow("lien seul") << true << true << 0 << 7
                                   << tete
                + QStringLiteral(".\n\nOuvre ce lien sur ton téléphone ou ton ordinateur (aucune "
                                 "installation) : https://nuvra.example/app/?i=l1\n\n"
                                 "Je t'envoie le code séparément. Invitation envoyée par Bea.");
        QTest::newRow("lien et code") << true << false << 90 << 2
                                      << tete
                + QStringLiteral(", pour 90 jours.\n\n1. Ouvre ce lien sur ton téléphone ou ton "
                                 "ordinateur (aucune installation) : https://nuvra.example/app/?i=l1\n"
                                 "2. Écris ton nom et ce code : K7QP2M\n\n"
                                 "Tu peux aussi utiliser l'application Nuvra (« J'ai un code "
                                 "d'invitation »).\n"
                                 "Pas besoin d'adresse e-mail. Le code ne sert qu'une fois, sur un "
                                 "seul appareil, et reste valable 2 jours.\n"
                                 "Tu verras uniquement ce que ton rôle permet ; chaque opération garde "
                                 "le nom de son auteur.\n\nInvitation envoyée par Bea.");
    }
    void formes()
    {
        QFETCH(bool, avecLien);
        QFETCH(bool, seulementLien);
        QFETCH(int, jours);
        QFETCH(int, validite);
        QFETCH(QString, attendu);
        // The four values are, in order, the group, the invited person, the role and the code, as
        // the expected texts show. The other fields start from their defaults.
        Invitation inv{QStringLiteral("AVEC Umoja"), QStringLiteral("Awa"), QStringLiteral("Secrétaire"),
            QStringLiteral("K7QP2M")};
        if (avecLien)
            inv.url = equipe::lienInvitation(QStringLiteral("l1"));
        // For 0 the field is left untouched, since an unset duration is what removes the ", pour N
        // jours" part.
        if (jours)
            inv.jours = jours;
        inv.validite = validite;
        QCOMPARE(equipe::texteInvitation(inv, QStringLiteral("Bea"), seulementLien), attendu);
    }

    void signataireVideEtLigne()
    {
        Invitation inv{QStringLiteral("G"), QStringLiteral("Awa"), QStringLiteral("Lecteur"), QStringLiteral("C")};
        // An empty signer leaves the closing sentence in place, with nothing between "par" and the
        // full stop.
        QVERIFY(equipe::texteInvitation(inv, QString(), false).endsWith(QStringLiteral("\nInvitation envoyée par .")));
        // Neither duration nor validity is set, so this fixes the default of 7 days and the
        // absence of the access part.
        QCOMPARE(equipe::ligneInvitation(inv),
            QStringLiteral(
                "Lecteur\nValable 7 jours, pour un seul appareil. Il ne sera plus affiché : envoie-le maintenant."));
        // The same object is reused with both values changed: 30 adds "accès pendant 30 jours"
        // after the role, and 1 gives the singular "1 jour".
        inv.jours = 30;
        inv.validite = 1;
        QCOMPARE(equipe::ligneInvitation(inv),
            QStringLiteral("Lecteur · accès pendant 30 jours\nValable 1 jour, pour un seul "
                           "appareil. Il ne sera plus affiché : envoie-le maintenant."));
        QCOMPARE(
            equipe::sujetInvitation(QStringLiteral("AVEC Umoja")), QStringLiteral("Invitation Nuvra · AVEC Umoja"));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestInvitations)
#include "tst_invitations.moc"
