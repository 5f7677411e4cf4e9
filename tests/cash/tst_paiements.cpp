/*
 * Checks how a payment entry is validated and turned into JSON, and how the helpers around it read
 * references, image types, dates and boxes. The same InfoPaiement serves three steps: erreur()
 * judges the entry, details() gives what the movement records, and preuve() gives a separate proof
 * row when there is something to prove. groupePaiement links the last two, as it appears in the
 * details and is also the id of the proof row. The other tests call free functions with literal
 * input and depend on no order.
 */
#include "cash/paiements.h"
#include "engine/credits.h"

#include <QtTest>

namespace {

// Strings are stored just as given, spaces included, so any trimming seen in the tests is done by
// InfoPaiement itself.
InfoPaiement capture(const QString &canal, const QString &reference, const QString &message, bool photo = false)
{
    InfoPaiement p;
    p.canal = canal;
    p.reference = reference;
    p.message = message;
    if (photo)
        p.image = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk");
    return p;
}

// Keys are listed in the order the object iterates them, so the comparisons below pin order as
// well as presence.
QStringList clesPaiement(const Json &m)
{
    QStringList l;
    for (auto it = m.begin(); it != m.end(); ++it)
        l << qs(it.key());
    return l;
}

} // namespace

class TestPaiements : public QObject
{
    Q_OBJECT
private slots:
    void erreur_data()
    {
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("attendu");
        // Ten characters once trimmed, fourteen as typed: the shortest message that counts as
        // proof.
        const QString dix = QStringLiteral("  0123456789  ");
        // The proof is good enough here, so the short reference alone causes the error.
        QTest::newRow("banque, 3 caractères")
            << "banque"
            << "AB1" << dix << false
            << "Indique le numéro de la transaction bancaire (bordereau, virement) (au moins 4 caractères).";
        // Both values sit exactly on their limits after trimming, 4 and 10 characters. An empty
        // expected text means no error.
        QTest::newRow("banque, 4 caractères et message de 10") << "banque"
                                                               << " AB12 " << dix << false << "";
        QTest::newRow("banque sans preuve")
            << "banque"
            << "AB12"
            << "" << false << "Opération bancaire : joins la preuve (photo du bordereau ou message de la banque).";
        // The message is 11 characters long as typed but 9 once trimmed, so the length is measured
        // after trimming.
        QTest::newRow("banque, 9 caractères ne sont pas une preuve")
            << "banque"
            << "AB12"
            << " 012345678 " << false
            << "Opération bancaire : joins la preuve (photo du bordereau ou message de la banque).";
        // A photo is proof by itself; the message may then stay empty.
        QTest::newRow("banque avec photo") << "banque"
                                           << "AB12"
                                           << "" << true << "";
        // Five characters as typed but only two after trimming, so the reference is refused.
        QTest::newRow("mobile money, référence courte")
            << "mobile_money"
            << "  A1 "
            << "" << false << "Indique le numéro de la transaction Mobile Money (au moins 4 caractères).";
        // Mobile money needs a reference but, unlike a bank payment, no proof.
        QTest::newRow("mobile money sans preuve") << "mobile_money"
                                                  << "QX7T"
                                                  << "" << false << "";
        QTest::newRow("espèces sans rien") << "especes"
                                           << ""
                                           << "" << false << "";
    }
    void erreur()
    {
        QFETCH(QString, canal);
        QFETCH(QString, reference);
        QFETCH(QString, message);
        QFETCH(bool, photo);
        QFETCH(QString, attendu);
        // erreur() gives an optional; a missing value is turned into the empty string that the
        // table uses for no error.
        QCOMPARE(capture(canal, reference, message, photo).erreur().value_or(QString()), attendu);
    }

    void detailsEtPreuve()
    {
        // Cash: exactly the channel, even with a box (which goes through champs).
        InfoPaiement e;
        e.caisseId = QStringLiteral("c1");
        e.reference = QStringLiteral("IGNORE");
        // A new InfoPaiement is a cash payment, and for cash the reference is dropped even when
        // filled in.
        QCOMPARE(e.details(), (Json{{"canal", "especes"}}));
        QCOMPARE(e.champs(), (Json{{"caisse_id", "c1"}}));
        QVERIFY(!e.preuve(QStringLiteral("o1")));
        QCOMPARE(e.libelle(), QStringLiteral("Espèces"));

        // Mobile money without proof: no preuve key, no proof row.
        InfoPaiement m = capture(QStringLiteral("mobile_money"), QStringLiteral(" QX7T "), QStringLiteral("court"));
        // A blank phone number is left out of the details instead of being stored empty.
        m.telephonePayeur = QStringLiteral("   ");
        // The message "court" has 5 characters, under the ten needed for a proof, so there is no
        // preuve key. The group is written all the same.
        QCOMPARE(clesPaiement(m.details()), (QStringList{"canal", "reference", "groupe_paiement"}));
        QCOMPARE(json::texte(m.details(), "reference"), QStringLiteral("QX7T"));
        QVERIFY(!m.preuve(QStringLiteral("o1")));
        QCOMPARE(m.libelle(), QStringLiteral("Mobile Money · réf. QX7T"));

        // Bank with a photo and a message: the whole row, keyed by the group.
        InfoPaiement b = capture(
            QStringLiteral("banque"), QStringLiteral("BRD-889"), QStringLiteral("  Virement reçu 5000  "), true);
        b.operateur = QStringLiteral("Equity");
        b.telephonePayeur = QStringLiteral(" Jean K. ");
        // Now that a proof exists, the preuve key is added at the end.
        QCOMPARE(clesPaiement(b.details()),
            (QStringList{"canal", "operateur", "reference", "telephone_payeur", "groupe_paiement", "preuve"}));
        QCOMPARE(json::texte(b.details(), "telephone_payeur"), QStringLiteral("Jean K."));
        const std::optional<Json> p = b.preuve(QStringLiteral("o1"));
        // QVERIFY leaves the test when it fails, so the dereferences below are reached only with a
        // value.
        QVERIFY(p);
        // The payer's phone stays in the movement details and is not repeated in the proof row.
        QCOMPARE(clesPaiement(*p),
            (QStringList{"id", "organisation_id", "groupe_paiement", "canal", "operateur", "reference", "message",
                "image", "image_type"}));
        // Using the group as the id lets a movement that holds groupe_paiement lead straight to
        // its proof.
        QCOMPARE(json::texte(*p, "id"), b.groupePaiement);
        QCOMPARE(json::texte(*p, "message"), QStringLiteral("Virement reçu 5000"));
        QCOMPARE(json::texte(*p, "image_type"), QStringLiteral("image/png"));
        QVERIFY(!b.groupePaiement.isEmpty());
        // Each new InfoPaiement gets a group of its own, so two payments are not taken for one.
        QVERIFY(InfoPaiement().groupePaiement != b.groupePaiement);
    }

    void extraireReference_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        // The full stop that ends the sentence is not part of the reference.
        QTest::newRow("transaction ID") << "Transaction ID: AB12CD34. Montant 5000"
                                        << "AB12CD34";
        // Slashes inside the reference are kept and the trailing one is cut.
        QTest::newRow("Réf.") << "Réf. 2024/889/"
                              << "2024/889";
        // The keyword is matched whatever its case, accented letters included.
        QTest::newRow("RÉFÉRENCE en capitales") << "RÉFÉRENCE : X-99812"
                                                << "X-99812";
        // Only the number right after the keyword is taken, not the digits of the date that
        // follows.
        QTest::newRow("n° de bordereau") << "Bordereau n° 445566 du 12/03"
                                         << "445566";
        // A line break and spaces may stand between the keyword and the value, and dots inside the
        // value are kept.
        QTest::newRow("ID de la transaction") << "ID de la transaction\n:  MP240312.1544.C1234 ok"
                                              << "MP240312.1544.C1234";
        // With no keyword, the first word is accepted when it is in capitals and contains a digit;
        // the next two rows each break one of these conditions.
        QTest::newRow("début du texte") << "QX7TR93LKP envoyé"
                                        << "QX7TR93LKP";
        QTest::newRow("début sans chiffre") << "QXTRLKPM envoyé"
                                            << "";
        QTest::newRow("début en minuscules") << "qx7tr93lkp envoyé"
                                             << "";
        // A digit is required even after a keyword, so a plain word following "Réf." is not taken
        // for a reference.
        QTest::newRow("mot clé sans chiffre") << "Réf. ABCDEF"
                                              << "";
        QTest::newRow("vide") << "   \n "
                              << "";
    }
    void extraireReference()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        QCOMPARE(paiements::extraireReference(texte).value_or(QString()), attendu);
    }

    void typeImage_data()
    {
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QString>("attendu");
        // The 8 bytes of the signature and 40 of filler make 48 bytes, or 64 base64 characters,
        // enough for the 40 kept below.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x');
        // A long PNG: only its first 40 characters are read, the rest is not base64.
        QTest::newRow("png") << QString::fromLatin1(png.toBase64().left(40)) + QStringLiteral("!!!! pas du base64")
                             << "image/png";
        // The length 16 must be given: the data holds four zero bytes, and without it QByteArray
        // would stop at the first one.
        QTest::newRow("webp") << QString::fromLatin1(QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16).toBase64()) << "image/webp";
        // The space after \xe0 ends the hex escape; without it the zeros that follow would be read
        // as part of the same escape.
        QTest::newRow("jpeg") << QString::fromLatin1(QByteArray("\xff\xd8\xff\xe0 0000000", 12).toBase64())
                              << "image/jpeg";
        // Input that cannot be decoded gives image/jpeg, as empty input does, so that answer does
        // not prove the image is a JPEG.
        QTest::newRow("pas du base64") << "%%%% ceci n'est pas une image"
                                       << "image/jpeg";
        QTest::newRow("vide") << ""
                              << "image/jpeg";
    }
    void typeImage()
    {
        QFETCH(QString, base64);
        QFETCH(QString, attendu);
        QCOMPARE(paiements::typeImage(base64), attendu);
    }

    void textes()
    {
        // Neither box can be paid from afar: one is physical although it has a number, the other
        // has only a blank number. The text is then empty, without the opening words.
        const Json physiques = Json::array({Json{{"type", "physique"}, {"nom", "Coffre"}, {"numero_compte", "123"}},
            Json{{"type", "mobile_money"}, {"nom", "M-Pesa"}, {"numero_compte", "   "}}});
        QCOMPARE(paiements::instructionsPaiement(physiques), QString());
        // The first box shows its channel and operator in place of its name, with number and
        // holder trimmed. The others have no operator and show their name, and the brackets appear
        // only when there is a holder.
        const Json distants = Json::array({Json{{"type", "banque"}, {"nom", "Compte BIC"}, {"operateur", "BIC"},
                                               {"numero_compte", " 0012 "}, {"titulaire", " AVEC Tujenge "}},
            Json{{"type", "mobile_money"}, {"nom", "M-Pesa groupe"}, {"numero_compte", "0810000000"}},
            Json{{"type", "banque"}, {"nom", "Rawbank"}, {"numero_compte", "77"}}});
        QCOMPARE(paiements::instructionsPaiement(distants),
            QStringLiteral("Pour payer à distance : Banque BIC : 0012 (AVEC Tujenge) · M-Pesa groupe : 0810000000 · "
                           "Rawbank : 77. Envoyez-nous ensuite le numéro de la transaction."));

        // Cash has nothing to add to a label, so the text is empty.
        QCOMPARE(paiements::libellePaiement(Json{{"canal", "especes"}}), QString());
        QCOMPARE(paiements::libellePaiement(Json{{"canal", "banque"}}), QStringLiteral("Banque · réf. "));
        // The operator replaces the name of the channel when it is known.
        QCOMPARE(
            paiements::libellePaiement(Json{{"canal", "mobile_money"}, {"operateur", "Airtel"}, {"reference", "AB12"}}),
            QStringLiteral("Airtel · réf. AB12"));

        QCOMPARE(paiements::_date(Json("2025-03-15")), QDate(2025, 3, 15));
        // Only the day is kept from a full timestamp.
        QCOMPARE(paiements::_date(Json("2025-03-15T10:00:00Z")), QDate(2025, 3, 15));
        // Text that is not a date gives today, and so does a null value.
        QCOMPARE(paiements::_date(Json("hier")), credits::aujourdhui());
        QCOMPARE(paiements::_date(Json()), credits::aujourdhui());

        const Json caisses =
            Json::array({Json{{"id", "a"}}, Json{{"id", "b"}, {"actif", false}}, Json{{"id", "c"}, {"actif", true}}});
        // Only an explicit actif false removes a box: a has no such key and stays. The order is
        // kept, so index 1 is c.
        QCOMPARE(paiements::caissesOrg(caisses).size(), size_t(2));
        QCOMPARE(json::texte(paiements::caissesOrg(caisses)[1], "id"), QStringLiteral("c"));
    }
};

// Runs the slots without a GUI, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestPaiements)
#include "tst_paiements.moc"
