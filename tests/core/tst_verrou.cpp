/*
 * Exercises the PIN lock from setting a code to removing it: the stored fingerprint, wrong tries
 * and the wait they cause, and locking after time spent in the background. Verrou is driven
 * through static calls, so its state outlives a test, and init() and cleanup() clear it around
 * each one. A restart is played by restarting the environment, clearing Verrou's memory and
 * calling charger(), in that order, so that what Verrou then knows comes from Preferences. Time
 * moves through Horloge::avancer(), in seconds, so no test has to sleep. The pbkdf2 rows check the
 * key derivation by itself, without Verrou.
 */
#include "core/verrou.h"
#include "support/environnement.h"

#include "base/empreinte.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QSignalSpy>
#include <QtTest>

class TestVerrou : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a row never sees the code
    // or the error count left by the one before.
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        Verrou::reinitialiserMemoire();
    }
    // Runs even when a check has failed, since a failed QVERIFY merely returns from the test
    // function. Verrou forgets its state while the environment still exists.
    void cleanup()
    {
        Verrou::reinitialiserMemoire();
        m_env.reset();
    }

    void sansCode()
    {
        // A salt without a fingerprint does not count as a code: codeDefini() stays false, and
        // verifier() then accepts whatever is typed.
        Preferences::instance().ecrireTexte(QStringLiteral("pin_sel"), QStringLiteral("0123456789abcdef"));
        Verrou::charger();
        QVERIFY(!Verrou::codeDefini());
        QVERIFY(!Verrou::verrouille.valeur());
        QVERIFY(Verrou::verifier(QStringLiteral("0000")));
        QVERIFY(Verrou::verifier(QStringLiteral("n'importe quoi")));
        Verrou::enArrierePlan();
        // Ten times the 60 seconds that lock the application when a code is set, to show that
        // without one the delay has no effect.
        Horloge::avancer(600);
        Verrou::auRetour();
        QVERIFY(!Verrou::verrouille.valeur());
    }

    // The fingerprint is a slow, salted, versioned value carrying its salt;
    // the code never appears in the store.
    void empreinteStockee()
    {
        Verrou::definir(QStringLiteral("2580"));
        QVERIFY(!Verrou::verrouille.valeur()); // setting a code does not lock
        const QString sel = *Preferences::instance().texte(QStringLiteral("pin_sel"));
        const QString empreinte = *Preferences::instance().texte(QStringLiteral("pin_empreinte"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(sel).hasMatch());
        QVERIFY(empreinte.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(empreinte.contains(sel));
        QVERIFY(!empreinte.contains(QStringLiteral("2580")));
        // Must come before the next definir(): _calcul() is given the code alone, so it matches
        // the stored value just as long as the salt is still the one used to make it.
        QCOMPARE(Verrou::_calcul(QStringLiteral("2580")), empreinte);
        Verrou::definir(QStringLiteral("2580"));
        QVERIFY(*Preferences::instance().texte(QStringLiteral("pin_sel")) != sel); // a new salt each time

        // From here on the code has to be found again in the store. The second definir() left a
        // new salt and fingerprint, and it is this pair that charger() reads.
        m_env->redemarrer();
        Verrou::reinitialiserMemoire();
        Verrou::charger();
        QVERIFY(Verrou::verrouille.valeur()); // locked at start
        QVERIFY(!Verrou::verifier(QStringLiteral("2581")));
        QVERIFY(Verrou::verifier(QStringLiteral("2580")));
        // A right code does more than return true: it also opens the lock.
        QVERIFY(!Verrou::verrouille.valeur());
    }

    // The derivation gives the standard's bytes (RFC 7914's vectors) and
    // those of the network library's own, which computed the fingerprints
    // stored by earlier versions: a PIN set then still opens.
    void pbkdf2_data()
    {
        // The column names are the keys that QFETCH uses in pbkdf2(), so the two must change
        // together.
        QTest::addColumn<QByteArray>("mot");
        QTest::addColumn<QByteArray>("sel");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<int>("octets");
        QTest::addColumn<QByteArray>("attendu"); // hexadecimal; empty: the library's
        // SHA-256 yields 32 bytes a block, so 64 bytes take two blocks and also check the block
        // counter.
        QTest::newRow("rfc, un tour, deux blocs")
            << QByteArray("passwd") << QByteArray("salt") << 1 << 64
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                          "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("rfc, 80 000 tours")
            << QByteArray("Password") << QByteArray("NaCl") << 80000 << 64
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                          "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
        QTest::newRow("code du verrou") << QByteArray("nuvra|2580") << QByteArray("0123456789abcdef") << 70000 << 32
                                        << QByteArray();
        // 40 bytes are one full block of 32 and the first 8 bytes of a second, which tests the
        // cut. The accented word adds bytes outside ASCII.
        QTest::newRow("bloc entamé") << QByteArray("nuvra|été") << QByteArray("a1b2") << 3 << 40 << QByteArray();
        // HMAC-SHA-256 works on blocks of 64 bytes and hashes a longer key first; 100 bytes take
        // that path, here with no salt.
        QTest::newRow("mot plus long qu'un bloc") << QByteArray(100, 'x') << QByteArray() << 2 << 32 << QByteArray();
    }
    void pbkdf2()
    {
        QFETCH(QByteArray, mot);
        QFETCH(QByteArray, sel);
        QFETCH(int, iterations);
        QFETCH(int, octets);
        QFETCH(QByteArray, attendu);
        const QByteArray cle = empreintes::pbkdf2Sha256(mot, sel, quint64(iterations), octets);
        QCOMPARE(cle.size(), octets);
        // Rows with an expected value are compared with it; the others are derived a second time
        // by QPasswordDigestor from the same inputs.
        QCOMPARE(cle.toHex(),
            attendu.isEmpty()
                ? QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, mot, sel, iterations, octets).toHex()
                : attendu);
    }

    // A fingerprint of the old form (one SHA-256) is accepted, then rewritten
    // in the current form under the same salt.
    void ancienneFormeReecrite()
    {
        const QString sel = QStringLiteral("a1b2c3d4e5f60718");
        // The old form is the hexadecimal SHA-256 of prefix, salt and code joined by bars. It has
        // no "pbkdf2-sha256$" header, which the rewritten value must have.
        const QString ancienne = QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayLiteral("nuvra|") + sel.toUtf8() + "|1234", QCryptographicHash::Sha256)
                .toHex());
        Preferences::instance().ecrireTexte(QStringLiteral("pin_sel"), sel);
        Preferences::instance().ecrireTexte(QStringLiteral("pin_empreinte"), ancienne);
        Verrou::charger();
        QVERIFY(Verrou::verrouille.valeur());
        QVERIFY(!Verrou::verifier(QStringLiteral("4321")));
        // A wrong code must leave the old value untouched: a rewrite at this point would store the
        // fingerprint of 4321 and shut out the real code.
        QCOMPARE(*Preferences::instance().texte(QStringLiteral("pin_empreinte")), ancienne);
        QVERIFY(Verrou::verifier(QStringLiteral("1234")));
        const QString nouvelle = *Preferences::instance().texte(QStringLiteral("pin_empreinte"));
        QVERIFY(nouvelle.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QCOMPARE(*Preferences::instance().texte(QStringLiteral("pin_sel")), sel);
        // Reloading makes the last two checks run against the rewritten fingerprint, not against
        // anything kept from the first success.
        Verrou::reinitialiserMemoire();
        Verrou::charger();
        QVERIFY(Verrou::verifier(QStringLiteral("1234")));
        QVERIFY(!Verrou::verifier(QStringLiteral("0000")));
    }

    void empreinteIllisible_data()
    {
        QTest::addColumn<QString>("empreinte");
        QTest::newRow("vide") << "";
        // Three fields separated by "$", where the two rows below have four.
        QTest::newRow("forme tronquée") << "pbkdf2-sha256$120000$abc";
        // The factor does not fit in 32 bits and would keep the derivation busy far too long, so
        // it has to be refused before any round is run.
        QTest::newRow("facteur démesuré") << "pbkdf2-sha256$99999999999$0011$ab";
        QTest::newRow("facteur nul") << "pbkdf2-sha256$0$0011$ab";
    }
    // A damaged value never matches and never hangs; the code stays set.
    void empreinteIllisible()
    {
        QFETCH(QString, empreinte);
        Preferences::instance().ecrireTexte(QStringLiteral("pin_empreinte"), empreinte);
        Verrou::charger();
        QVERIFY(Verrou::codeDefini());
        QVERIFY(!Verrou::verifier(QStringLiteral("1234")));
        QVERIFY(!Verrou::verifier(QString()));
    }

    void erreursEtAttente()
    {
        Verrou::definir(QStringLiteral("1234"));
        // Four errors are counted without a wait, and a right code brings the count back to 0. The
        // fifth in a row starts the wait and also resets the count, which is why 0 is expected
        // after the second loop.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!Verrou::verifier(QStringLiteral("0000")));
        QCOMPARE(Verrou::erreurs(), 4);
        QVERIFY(!Verrou::enAttente());
        QVERIFY(Verrou::verifier(QStringLiteral("1234")));
        QCOMPARE(Verrou::erreurs(), 0);

        for (int i = 0; i < 5; ++i)
            QVERIFY(!Verrou::verifier(QStringLiteral("0000")));
        QCOMPARE(Verrou::erreurs(), 0);
        QVERIFY(Verrou::enAttente());
        Horloge::avancer(29);
        QVERIFY(Verrou::enAttente());
        // 29 + 2 = 31 seconds, past the end of the wait. The exact limit of 30 is checked in
        // erreursApresRedemarrage().
        Horloge::avancer(2);
        QVERIFY(!Verrou::enAttente());
        QVERIFY(!Verrou::verifier(QStringLiteral("0000")));
        QCOMPARE(Verrou::erreurs(), 1);
    }

    // The wrong codes and the wait are kept on the device: starting the
    // application again between tries gives no fresh ones.
    void erreursApresRedemarrage()
    {
        Verrou::definir(QStringLiteral("1234"));
        // The memory is cleared before charger(), otherwise the count could survive in the static
        // state and the test would pass without anything having been stored.
        const auto redemarrer = [this] {
            m_env->redemarrer();
            Verrou::reinitialiserMemoire();
            Verrou::charger();
        };
        for (int i = 0; i < 3; ++i)
            QVERIFY(!Verrou::verifier(QStringLiteral("0000")));
        redemarrer();
        QCOMPARE(Verrou::erreurs(), 3);
        // Fourth error: the three from before the restart count, and one more is still allowed.
        QVERIFY(!Verrou::verifier(QStringLiteral("0000")));
        QVERIFY(!Verrou::enAttente());
        QVERIFY(!Verrou::verifier(QStringLiteral("0000"))); // the fifth
        redemarrer();
        QVERIFY(Verrou::enAttente());
        Horloge::avancer(29);
        redemarrer();
        QVERIFY(Verrou::enAttente());
        // 29 + 1 = 30 seconds: the wait is over at exactly 30, and the restart in between neither
        // shortened nor renewed it.
        Horloge::avancer(1);
        QVERIFY(!Verrou::enAttente());
        QVERIFY(!Verrou::verifier(QStringLiteral("0000"))); // a new series
        QCOMPARE(Verrou::erreurs(), 1);
        QVERIFY(Verrou::verifier(QStringLiteral("1234")));
        // The restart shows that the reset made by the right code was stored too, and not just
        // applied in memory.
        redemarrer();
        QCOMPARE(Verrou::erreurs(), 0);
        QVERIFY(!Verrou::enAttente());
        // Removing the code takes its count along.
        QVERIFY(!Verrou::verifier(QStringLiteral("0000")));
        Verrou::retirer();
        QVERIFY(!Preferences::instance().contient(QStringLiteral("pin_essais")));
    }

    void arrierePlan_data()
    {
        QTest::addColumn<int>("secondes");
        QTest::addColumn<bool>("verrouille");
        // The limit is inclusive: 59 seconds away leave the application open, 60 lock it.
        QTest::newRow("59 s") << 59 << false;
        QTest::newRow("60 s") << 60 << true;
        QTest::newRow("une heure") << 3600 << true;
    }
    void arrierePlan()
    {
        QFETCH(int, secondes);
        QFETCH(bool, verrouille);
        // Setting a code does not lock, so the state seen after auRetour() comes from the time
        // away alone.
        Verrou::definir(QStringLiteral("1234"));
        Verrou::enArrierePlan();
        Horloge::avancer(secondes);
        Verrou::auRetour();
        QCOMPARE(Verrou::verrouille.valeur(), verrouille);
        // The moment is forgotten: a second return does not lock.
        Verrou::verifier(QStringLiteral("1234"));
        // Twice the delay, but with no enArrierePlan() before it, so there is no departure to
        // measure from.
        Horloge::avancer(120);
        Verrou::auRetour();
        QVERIFY(!Verrou::verrouille.valeur());
    }

    void retirer()
    {
        Verrou::definir(QStringLiteral("1234"));
        // With a code stored, loading locks at once; this gives retirer() a closed lock to open.
        Verrou::charger();
        QVERIFY(Verrou::verrouille.valeur());
        Verrou::retirer();
        QVERIFY(!Verrou::verrouille.valeur());
        QVERIFY(!Preferences::instance().contient(QStringLiteral("pin_sel")));
        QVERIFY(!Preferences::instance().contient(QStringLiteral("pin_empreinte")));
        // With the code gone, any input is accepted again, as in sansCode().
        QVERIFY(Verrou::verifier(QStringLiteral("9999")));
    }

private:
    // Owned by the fixture and rebuilt for each test; a test may use it freely since init() has
    // always filled it.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included below
// carries the meta-object code of a Q_OBJECT class declared in a .cpp.
QTEST_GUILESS_MAIN(TestVerrou)
#include "tst_verrou.moc"
