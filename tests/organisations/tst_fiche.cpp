// The full member sheet of a fixture organisation: the unknown member, the
// cycle filter by text comparison, the loans table, the per-currency
// summaries with their always-present total, the movement table and its
// marks, and the archive key of the day.
#include "core/donnees_org.h"
#include "core/horsligne_interne.h"
#include "engine/devises.h"
#include "organisations/fiche.h"
#include "support/environnement.h"

#include <QtTest>

namespace {

// The tests hand this same organisation to both DonneesOrg and ficheComplete. Its reference
// currency CDF is why blocsDansLOrdre expects the CDF summary ahead of EUR and USD.
const Json orgFiche = Json{{"id", "o1"}, {"nom", "AVEC Essai"}, {"devise_reference", "CDF"}};

// Builds one movement that belongs to m1, the only member donnees() knows. Keys in extra are
// merged last, so they can add a field such as details or replace one set above.
Json mvt(
    const char *id, const char *type, double montant, const char *devise, const char *date, Json extra = Json::object())
{
    Json m = Json{{"id", id}, {"membre_id", "m1"}, {"type", type}, {"montant", montant}, {"devise_code", devise}};
    // A null date leaves the key out altogether instead of storing an empty value; movement c in
    // filtreDuCycle depends on this.
    if (date)
        m["date_mouvement"] = date;
    for (auto &[k, v] : extra.items())
        m[k] = v;
    return m;
}

// Builds a loan of m1 in which only the id, status and due date vary, so differences between rows
// of the loans table come from those alone.
Json pret(const char *id, const char *statut, const char *echeance)
{
    return Json{{"id", id}, {"membre_id", "m1"}, {"capital", 10000}, {"taux", 10}, {"periodicite", "mensuel"},
        {"date_octroi", "2024-01-01"}, {"echeance", echeance}, {"statut", statut}, {"devise_code", "CDF"}};
}

// Wraps the given movements, settings, loans and modules in a snapshot with a single member. The
// default modules do not include "reunions", so a test that needs the punctuality block must pass
// its own list.
DonneesOrg donnees(Json mouvements, Json cfg = Json::object(), Json credits = Json::array(),
    Json mods = Json::array({"epargne", "credit", "sanctions"}))
{
    Json s = Json::object();
    // identiteEtArchive relies on these values: the padded phone must come out trimmed, the empty
    // email must count as none, and the identity document and birth date must stay off the sheet.
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 7}, {"nom_complet", "Amani Furaha"}, {"sexe", "F"},
        {"telephone", " +243810000001 "}, {"email", ""}, {"domicile", "Goma"}, {"piece_identite", "CI-1"},
        {"date_naissance", "1990-01-01"}}});
    s["mv"] = std::move(mouvements);
    s["cr"] = std::move(credits);
    s["mods"] = std::move(mods);
    s["cfg"] = std::move(cfg);
    return DonneesOrg(horsligne::interne::assembler(QStringLiteral("o1"), std::make_shared<const Json>(s)), orgFiche);
}

// Returns the first block with that title, or null. The pointer leads into d.blocs, so it must not
// be used once the document is destroyed or reassigned.
const BlocDoc *bloc(const DocNuvra &d, const QString &titre)
{
    for (const BlocDoc &b : d.blocs)
        if (b.titre && *b.titre == titre)
            return &b;
    return nullptr;
}

// The block of that title, or an empty one titled "(absent)": a missing
// block fails the comparisons instead of stopping the run.
const BlocDoc &blocOuVide(const DocNuvra &d, const QString &titre)
{
    // Static because the function returns a reference, which must still be valid after the call
    // ends.
    static const BlocDoc absent{.titre = QStringLiteral("(absent)")};
    const BlocDoc *b = bloc(d, titre);
    return b ? *b : absent;
}

// Flattens the lines to "label = value" so that one comparison checks labels, values, order and
// count together. Bold and red are not part of the text and need their own checks.
QStringList libelles(const BlocDoc &b)
{
    QStringList r;
    for (const LigneDoc &l : b.lignes)
        r << l.libelle + QStringLiteral(" = ") + l.valeur;
    return r;
}

} // namespace

// Each private slot is a test function that Qt Test runs by itself. It builds a snapshot with
// donnees(), has fiche::ficheComplete or fiche::resumeDevise turn it into blocks, then compares
// those blocks by title, text and flags. The expected dates take 10 May 2024 as the current day.
class TestFiche : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after every test function, so each one gets its own
    // environment, including identiteEtArchive, which moves the clock.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // Destroys the old environment before the next init; without this, make_unique would build the
    // new one while the old one still existed.
    void cleanup() { m_env.reset(); }

    void membreInconnu()
    {
        const DonneesOrg d = donnees(Json::array({mvt("x", "epargne", 100, "CDF", "2024-04-01")}));
        const DocNuvra doc = fiche::ficheComplete(orgFiche, d, nullptr, QStringLiteral("disparu"), std::nullopt);
        // The number is empty for an unknown member, so the title ends with a space.
        QCOMPARE(doc.titre, QStringLiteral("Fiche du membre n° "));
        QVERIFY(doc.sousTitre.startsWith(QStringLiteral("Membre · depuis le début · ")));
        const BlocDoc *id = bloc(doc, QStringLiteral("Identité"));
        QVERIFY(id);
        QCOMPARE(libelles(*id), (QStringList{"Nom = Membre", "N° de membre = "}));
        QVERIFY(!doc.telephone && !doc.email);
        // Movement x belongs to m1, not to "disparu", so the table holds nothing but its note.
        QCOMPARE(blocOuVide(doc, QStringLiteral("Mouvements du cycle")).notes, QStringList{"Aucun mouvement."});
    }

    void identiteEtArchive()
    {
        const DonneesOrg d = donnees(Json::array());
        const DocNuvra doc = fiche::ficheComplete(orgFiche, d, nullptr, QStringLiteral("m1"), QByteArray("png"));
        QCOMPARE(doc.titre, QStringLiteral("Fiche du membre n° 7"));
        QCOMPARE(doc.orgNom, QStringLiteral("AVEC Essai"));
        // Only what the sheet keeps: no identity document, contact or birth date.
        QCOMPARE(libelles(blocOuVide(doc, QStringLiteral("Identité"))),
            (QStringList{"Nom = Amani Furaha", "N° de membre = 7", "Sexe = Féminin", "Téléphone = +243810000001",
                "Domicile = Goma"}));
        QCOMPARE(*doc.telephone, QStringLiteral("+243810000001"));
        QVERIFY(!doc.email);
        QVERIFY(!doc.estRecu && doc.avecExcel);
        QCOMPARE(*doc.photo, QByteArray("png"));
        QCOMPARE(doc.archive->type, QStringLiteral("fiche"));
        // The key joins the document type, the member id and the current day.
        QCOMPARE(doc.archive->cle, QStringLiteral("fiche|m1|2024-05-10"));
        QCOMPARE(*doc.archive->membreId, QStringLiteral("m1"));
        QCOMPARE(doc.fichier, QStringLiteral("FICHE DU MEMBRE 7 - Amani Furaha - 2024-05-10"));
        // The next day, another key.
        Horloge::avancer(24 * 3600);
        // The snapshot is the same as before; the day in the key changes because the clock moved
        // by 24 hours.
        QCOMPARE(fiche::ficheComplete(orgFiche, d, nullptr, QStringLiteral("m1"), std::nullopt).archive->cle,
            QStringLiteral("fiche|m1|2024-05-11"));
    }

    void filtreDuCycle()
    {
        const Json mv =
            Json::array({mvt("a", "epargne", 1000, "CDF", "2024-02-28"), mvt("b", "epargne", 2000, "CDF", "2024-03-01"),
                mvt("c", "epargne", 4000, "CDF", nullptr), mvt("d", "epargne", 8000, "CDF", "2024-03-01T08:00")});
        // With a start, text comparison: the same day with a time is in, no date is out.
        DocNuvra doc = fiche::ficheComplete(
            orgFiche, donnees(mv, Json{{"cycle_debut", "2024-03-01"}}), nullptr, QStringLiteral("m1"), std::nullopt);
        QVERIFY(doc.sousTitre.contains(QStringLiteral(" · cycle depuis le 01/03/2024 · ")));
        // Movement a sorts before "2024-03-01", b equals it, and d begins with it but is longer,
        // so it sorts after. With the undated c left out, b and d remain.
        QCOMPARE(blocOuVide(doc, QStringLiteral("Mouvements du cycle")).rangees.size(), 2);
        // Without one, everything counts.
        doc = fiche::ficheComplete(orgFiche, donnees(mv), nullptr, QStringLiteral("m1"), std::nullopt);
        QCOMPARE(blocOuVide(doc, QStringLiteral("Mouvements du cycle")).rangees.size(), 4);
    }

    void tableDesCredits()
    {
        // On 10 May 2024 the February due date has passed and the December one has not. c1 and c2
        // share the same past date, so only the status separates "Soldé" from "En retard".
        const Json cr = Json::array({pret("c1", "solde", "2024-02-01"), pret("c2", "en_cours", "2024-02-01"),
            pret("c3", "en_cours", "2024-12-01")});
        const DocNuvra doc = fiche::ficheComplete(
            orgFiche, donnees(Json::array(), Json::object(), cr), nullptr, QStringLiteral("m1"), std::nullopt);
        const BlocDoc *b = bloc(doc, QStringLiteral("Crédits"));
        QVERIFY(b);
        QCOMPARE(b->entetes, (QStringList{"Octroi", "Capital", "Échéance", "Reste dû", "État"}));
        QCOMPARE(b->rangees.size(), 3);
        QCOMPARE(b->rangees[0], (QStringList{"01/01/2024", "10 000,00 CDF", "01/02/2024", "0", "Soldé"}));
        // The ¤ prefix marks a cell to show in red. Only the mark and the currency are checked
        // here, not the amount still due.
        QVERIFY(b->rangees[1][3].startsWith(QStringLiteral("¤")));
        QVERIFY(b->rangees[1][3].endsWith(QStringLiteral(" CDF")));
        QCOMPARE(b->rangees[1][4], QStringLiteral("¤En retard"));
        QCOMPARE(b->rangees[2][4], QStringLiteral("En cours"));
        // No loan: no table.
        QVERIFY(
            !bloc(fiche::ficheComplete(orgFiche, donnees(Json::array()), nullptr, QStringLiteral("m1"), std::nullopt),
                QStringLiteral("Crédits")));
    }

    void situationACeJour()
    {
        const Json mv = Json::array({mvt("a", "amende_due", 500, "CDF", "2024-04-01")});
        DocNuvra doc = fiche::ficheComplete(orgFiche, donnees(mv), nullptr, QStringLiteral("m1"), std::nullopt);
        const BlocDoc *b = bloc(doc, QStringLiteral("Situation à ce jour"));
        QVERIFY(b);
        // Zero savings still print as an amount with a currency, while having no open loan gives a
        // bare "0". The unpaid fine of 500 is the whole debt.
        QCOMPARE(libelles(*b),
            (QStringList{"Épargne = 0,00 CDF", "Crédits en cours (reste dû) = 0", "Amendes à payer = 500,00 CDF"}));
        QVERIFY(b->lignes[0].gras);
        QVERIFY(!b->lignes[1].enRouge);
        QVERIFY(b->lignes[2].enRouge);
        // Without those modules, the block stays, empty.
        doc = fiche::ficheComplete(orgFiche, donnees(mv, Json::object(), Json::array(), Json::array({"reunions"})),
            nullptr, QStringLiteral("m1"), std::nullopt);
        // Searches again, because b pointed into the blocks of the previous document.
        QVERIFY(blocOuVide(doc, QStringLiteral("Situation à ce jour")).lignes.isEmpty());
    }

    void resumes()
    {
        const Json mv = Json::array({mvt("a", "epargne", 1000, "CDF", "2024-04-01"),
            mvt("b", "sanction", 200, "CDF", "2024-04-02"), mvt("c", "solidarite", 300, "CDF", "2024-04-03"),
            mvt("d", "amende_due", 5, "USD", "2024-04-04"), mvt("e", "retrait", 100, "CDF", "2024-04-05")});
        const DocNuvra doc = fiche::ficheComplete(orgFiche, donnees(mv), nullptr, QStringLiteral("m1"), std::nullopt);
        // resumeDevise gets the full list and must pick out its own currency: the 5 USD fine may
        // not appear in the CDF summary. The last argument is the number of decimals.
        const BlocDoc resume = fiche::resumeDevise(mv, QStringLiteral("CDF"), 2);
        const BlocDoc *cdf = &resume;
        QCOMPARE(*cdf->titre, QStringLiteral("Résumé de vos mouvements en CDF"));
        // The total counts only what was paid as charges: 200 of sanctions plus 300 of solidarity
        // make 500. The 1 000 saved and the 100 withdrawn stay out. The sign is U+2212, not a
        // hyphen, and the comparison tells them apart.
        QCOMPARE(libelles(*cdf),
            (QStringList{"Épargne versée = + 1 000,00 CDF", "Retraits = \u2212 100,00 CDF",
                "Sanctions et amendes payées = \u2212 200,00 CDF", "Solidarité versée = \u2212 300,00 CDF",
                "TOTAL DES FRAIS PAYÉS = \u2212 500,00 CDF"}));
        QVERIFY(cdf->lignes[4].gras && cdf->lignes[4].enRouge);
        // Only fines noted: the total stays, at zero and not red.
        const BlocDoc resumeUsd = fiche::resumeDevise(mv, QStringLiteral("USD"), 2);
        const BlocDoc *usd = &resumeUsd;
        QCOMPARE(libelles(*usd),
            (QStringList{"TOTAL DES FRAIS PAYÉS = \u2212 0,00 USD", "Amendes notées, pas encore payées = 5,00 USD"}));
        QVERIFY(!usd->lignes[0].enRouge);
        QVERIFY(usd->lignes[1].enRouge);
        // The movement table: signs, the categorie, the red marks.
        const BlocDoc *t = bloc(doc, QStringLiteral("Mouvements du cycle"));
        QVERIFY(t);
        QCOMPARE(t->rangees[0], (QStringList{"01/04/2024", "Épargne", "+ 1 000,00 CDF"}));
        QCOMPARE(t->rangees[1][2], QStringLiteral("¤+ 200,00 CDF"));
        QCOMPARE(t->rangees[3][2], QStringLiteral("¤5,00 USD"));
        QCOMPARE(t->rangees[4][2], QStringLiteral("\u2212 100,00 CDF"));
        QVERIFY(t->notes.isEmpty());
    }

    void blocsDansLOrdre()
    {
        // USD comes before EUR in this list, yet the summaries are expected as CDF, EUR, USD, so
        // their order does not follow the movements.
        const Json mv = Json::array({mvt("a", "epargne", 1000, "CDF", "2024-04-01"),
            mvt("b", "epargne", 3, "USD", "2024-04-02"), mvt("c", "epargne", 2, "EUR", "2024-04-03")});
        const DonneesOrg d = donnees(mv, Json::object(), Json::array(), Json::array({"reunions", "epargne"}));
        DocNuvra doc = fiche::ficheComplete(orgFiche, d, nullptr, QStringLiteral("m1"), std::nullopt);
        QStringList titres;
        for (const BlocDoc &b : doc.blocs)
            titres << b.titre.value_or(QString());
        QCOMPARE(titres.first(), QStringLiteral("VOTRE SITUATION"));
        QCOMPARE(titres.mid(1, 2), (QStringList{"Identité", "Situation à ce jour"}));
        // The share at the closing in each currency where the member saved,
        // then punctuality, then the summaries (reference first) and the table.
        QVERIFY(titres.contains(QStringLiteral("Votre part à la clôture en CDF (estimation à ce jour)")));
        const qsizetype ponctualite = titres.indexOf(QStringLiteral("Ponctualité au cours du cycle"));
        // indexOf gives -1 for a missing title. Since the share block was just found, its index is
        // at least 0, and a missing punctuality block fails here too.
        QVERIFY(ponctualite > titres.indexOf(QStringLiteral("Votre part à la clôture en CDF (estimation à ce jour)")));
        QCOMPARE(titres.mid(titres.size() - 4),
            (QStringList{"Résumé de vos mouvements en CDF", "Résumé de vos mouvements en EUR",
                "Résumé de vos mouvements en USD", "Mouvements du cycle"}));
        // Without the meetings module, no punctuality block.
        doc = fiche::ficheComplete(orgFiche, donnees(mv, Json::object(), Json::array(), Json::array({"epargne"})),
            nullptr, QStringLiteral("m1"), std::nullopt);
        // A block without a title compares as different from any text, so it passes.
        for (const BlocDoc &b : doc.blocs)
            QVERIFY(b.titre != QStringLiteral("Ponctualité au cours du cycle"));
        // A member without movements in the cycle: no summary, the note alone.
        doc = fiche::ficheComplete(orgFiche, donnees(Json::array()), nullptr, QStringLiteral("m1"), std::nullopt);
        for (const BlocDoc &b : doc.blocs)
            QVERIFY(!b.titre.value_or(QString()).startsWith(QStringLiteral("Résumé")));
    }

    void categorieDansLaTable()
    {
        const Json mv = Json::array({mvt("a", "sanction", 700, "CDF", "2024-04-01",
            Json{{"details", {{"categorie", "Règlement des amendes"}, {"dette", true}}}})});
        // Gives CDF zero decimals, so 700 prints as "700 CDF"; the other tests pass a null pointer
        // and get two decimals.
        const InfoDevises dev({QStringLiteral("CDF")}, {}, {{QStringLiteral("CDF"), 0}}, Json::array());
        const DocNuvra doc = fiche::ficheComplete(orgFiche, donnees(mv), &dev, QStringLiteral("m1"), std::nullopt);
        // The categorie inside details takes the place of the label that the movement type would
        // give.
        QCOMPARE(blocOuVide(doc, QStringLiteral("Mouvements du cycle")).rangees[0][1],
            QStringLiteral("Règlement des amendes"));
        QCOMPARE(blocOuVide(doc, QStringLiteral("Mouvements du cycle")).rangees[0][2], QStringLiteral("¤+ 700 CDF"));
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

// Generates the main function that runs the slots. The .moc include is needed because a class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFiche)
#include "tst_fiche.moc"
