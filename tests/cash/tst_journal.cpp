#include "cash/journal.h"

#include <QtTest>

class TestJournal : public QObject
{
    Q_OBJECT
private slots:
    // The journal's label of a row: first rule that applies.
    void libelle_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("dépense avec motif") << Json{{"type", "depense"}, {"details", {{"motif", "Deuil"}}}} << "Deuil";
        QTest::newRow("règlement d'amendes") << Json{{"type", "sanction"}, {"details", {{"categorie", "Règlement des amendes"}}}}
                                             << "Règlement des amendes";
        QTest::newRow("catégorie avant motif")
            << Json{{"type", "depense"}, {"details", {{"motif", "M"}, {"categorie", "C"}}}} << "C";
        QTest::newRow("motif nul ignoré") << Json{{"type", "depense"}, {"details", {{"motif", nullptr}}}} << "Dépense";
        QTest::newRow("annulation malgré son motif")
            << Json{{"type", "annulation"}, {"details", {{"motif", "erreur"}, {"categorie", "X"}}}} << "Demande d'annulation";
        QTest::newRow("validation validée") << Json{{"type", "validation"}, {"details", {{"valide", "a1"}}}} << "Annulation validée";
        QTest::newRow("validation refusée") << Json{{"type", "validation"}, {"details", {{"refuse", "a1"}}}} << "Annulation refusée";
        QTest::newRow("validation sans détails") << Json{{"type", "validation"}} << "Annulation validée";
        QTest::newRow("détails pas une carte") << Json{{"type", "sanction"}, {"details", Json::array({1})}} << "Sanction payée";
        QTest::newRow("type inconnu") << Json{{"type", "nouveau_type"}} << "nouveau_type";
        QTest::newRow("bailleur") << Json{{"type", "subvention_recue"}} << "Fonds reçu d'un bailleur";
    }
    void libelle()
    {
        QFETCH(Json, ligne);
        QFETCH(QString, attendu);
        QCOMPARE(journal::_libelle(ligne), attendu);
    }

    void tableDesTypes()
    {
        QCOMPARE(journal::libellesTypes().size(), 25);
        QCOMPARE(journal::libelleType(QStringLiteral("validation")), QStringLiteral("Validation"));
        QCOMPARE(journal::libelleType(QStringLiteral("inconnu")), QString());
        QCOMPARE(journal::_det(Json{{"details", 3}}), Json::object());
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
