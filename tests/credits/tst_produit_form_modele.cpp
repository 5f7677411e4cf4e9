// The loan product form without a screen: what a new or edited product
// starts from, the modes offered, the checks in their order, the product
// map saved, and the configuration the products page queues.
#include "credits/produit_form_modele.h"

#include <QtTest>

namespace {

// The inner braces make types_organisation an object with a code key, not a list. The second
// argument of initial, given apart from this map, carries the configuration.
Json orgProduit(const char *type)
{
    return Json{{"id", "o1"}, {"devise_reference", "CDF"}, {"types_organisation", {{"code", type}}}};
}

// Keeps only the code of each pair and drops the label. The order is kept, so a test can check
// which mode comes first as well as which are present.
QStringList codesModes(const echeancier_credit::Libelles &l)
{
    QStringList r;
    for (const auto &[c, libelle] : l)
        r << c;
    return r;
}

// A state that enregistrer accepts: the microfinance defaults plus the two fields a new product
// leaves for the user, name and rate. Tests change one thing from here, so a refusal can only come
// from that change.
produit_form::Etat valide()
{
    produit_form::Etat e = produit_form::initial(orgProduit("microfinance"), Json::object(), Json());
    e.nom = QStringLiteral("Crédit scolaire");
    e.taux = QStringLiteral("5");
    return e;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, so such a pair must be renamed together. Most tests build a state with valide(),
// alter it, then look at what enregistrer returns: the product map or the refusal text.
class TestProduitFormModele : public QObject
{
    Q_OBJECT
private slots:
    // Three starting points are compared: a new product where schedules are possible, a new one
    // where they are not, and an existing product whose own values replace the defaults.
    void nouveauProduit()
    {
        const produit_form::Etat e = produit_form::initial(orgProduit("microfinance"), Json::object(), Json());
        QCOMPARE(e.mode, QStringLiteral("degressif"));
        QCOMPARE(e.methode, QStringLiteral("degressif"));
        QCOMPARE(e.frequence, QStringLiteral("mensuelle"));
        QCOMPARE(e.unite, QStringLiteral("duree"));
        QCOMPARE(e.n, QStringLiteral("6"));
        QCOMPARE(e.penMode, QStringLiteral("aucune"));
        QCOMPARE(e.devise, QStringLiteral("CDF"));
        QVERIFY(!e.interetOctroi);
        // With an empty configuration the type avec has no schedules, so the starting mode falls
        // back from degressif to classique, the single mode then offered. The edited product below
        // sets echeanciers to true for the same type.
        const produit_form::Etat sans = produit_form::initial(orgProduit("avec"), Json::object(), Json());
        QVERIFY(!sans.echPossible);
        QCOMPARE(sans.mode, QStringLiteral("classique"));
        QCOMPARE(codesModes(produit_form::modesOfferts(orgProduit("avec"), false)), QStringList{"classique"});
        // An edited product shows its own values.
        const Json p{{"nom", "Commerce"}, {"devise", "USD"}, {"taux", 2.5}, {"n", 12}, {"mode", "constant"},
            {"interet_octroi", "oui"}, {"montant_max", 500}};
        // Numbers become the text a person would type: 2.5 turns into "2,5" with a decimal comma,
        // while 12 and 500 get no decimals. The product's USD wins over the organisation's CDF.
        const produit_form::Etat x = produit_form::initial(orgProduit("avec"), Json{{"echeanciers", true}}, p);
        QCOMPARE(x.taux, QStringLiteral("2,5"));
        QCOMPARE(x.n, QStringLiteral("12"));
        QCOMPARE(x.maxi, QStringLiteral("500"));
        QCOMPARE(x.devise, QStringLiteral("USD"));
        QVERIFY(!x.interetOctroi); // only exactly true
    }

    // interets_seuls is the one mode that depends on the organisation type here. The column says
    // whether the type gets it.
    void modesOfferts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("interetsSeuls");
        QTest::newRow("créancier privé") << "credit_prive" << true;
        QTest::newRow("libre") << "libre" << true;
        QTest::newRow("microfinance") << "microfinance" << true;
        QTest::newRow("coopérative") << "cooperative" << false;
        QTest::newRow("avec") << "avec" << false;
    }
    void modesOfferts()
    {
        QFETCH(QString, type);
        QFETCH(bool, interetsSeuls);
        // The temporary byte array lives until the end of the full statement, so the char pointer
        // is still valid while orgProduit copies the text into the map.
        const QStringList c = codesModes(produit_form::modesOfferts(orgProduit(type.toUtf8().constData()), true));
        QCOMPARE(c.contains(QStringLiteral("interets_seuls")), interetsSeuls);
        QCOMPARE(c.first(), QStringLiteral("classique"));
        // The two sizes differ by exactly the interets_seuls entry, which shows that no other mode
        // is lost or gained with the type.
        QCOMPARE(c.size(), interetsSeuls ? 7 : 6);
        // A mode not offered shows the single due date selected.
        produit_form::Etat e = valide();
        e.mode = QStringLiteral("interets_seuls");
        // The state asks for interets_seuls whatever the type. For cooperative and avec the
        // displayed mode must fall back to classique, a mode that the list does contain.
        QCOMPARE(produit_form::modeAffiche(e, orgProduit(type.toUtf8().constData())),
            interetsSeuls ? QStringLiteral("interets_seuls") : QStringLiteral("classique"));
    }

    // Each row names the field to change, the text typed and the exact refusal. The field "bornes"
    // stands for two inputs, packed as minimum|maximum.
    void controles_data()
    {
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("erreur"); // empty: accepted
        const QString nom = QStringLiteral("Donne un nom au produit (ex. « Crédit scolaire »).");
        const QString taux = QStringLiteral("Indique le taux d'intérêt (0 s'il n'y en a pas).");
        const QString n = QStringLiteral("Nombre d'échéances entre 1 et 360.");
        const QString borne = QStringLiteral("Le minimum dépasse le maximum.");
        QTest::newRow("nom d'une lettre") << "nom"
                                          << "A" << nom;
        // Three blanks are longer than the refused single letter, so this row fails if the length
        // is taken before trimming.
        QTest::newRow("nom blanc") << "nom"
                                   << "   " << nom;
        // Empty and "0" are different answers for the rate: empty is refused, while a typed 0 is a
        // real rate and passes.
        QTest::newRow("taux vide") << "taux"
                                   << "" << taux;
        QTest::newRow("taux négatif") << "taux"
                                      << "-1"
                                      << "Taux d'intérêt : indique un nombre positif.";
        QTest::newRow("taux 0") << "taux"
                                << "0"
                                << "";
        QTest::newRow("0 échéance") << "n"
                                    << "0" << n;
        QTest::newRow("361 échéances") << "n"
                                       << "361" << n;
        // 12,5 lies between 1 and 360, so only the demand for a whole number can refuse it.
        QTest::newRow("12,5 échéances") << "n"
                                        << "12,5" << n;
        QTest::newRow("1 échéance") << "n"
                                    << "1"
                                    << "";
        QTest::newRow("360 échéances") << "n"
                                       << "360"
                                       << "";
        QTest::newRow("min au-dessus du max") << "bornes"
                                              << "500|50" << borne;
        // An empty maximum means no upper bound, so a minimum of 500 has nothing to exceed. The
        // next row expects the same of a maximum of 0.
        QTest::newRow("max vide") << "bornes"
                                  << "500|"
                                  << "";
        QTest::newRow("max 0") << "bornes"
                               << "500|0"
                               << "";
        // Every number field × what a person may type that is no value of
        // it: refused naming the field, never read as 0 or as 5.
        const QString montantLettres = QStringLiteral(" : indique un montant en chiffres (par exemple 1 500,50).");
        const QString ambigu = QStringLiteral(
            " : « 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur de milliers (5000), les "
            "décimales après une virgule.");
        // Pairs the field code used by controles() with the label that opens its messages. The
        // count n is left out because it has one message for every bad input, without a label.
        const QList<std::pair<const char *, QString>> champs = {{"taux", "Taux d'intérêt"}, {"differe", "Différé"},
            {"frais", "Frais de dossier"}, {"tauxRetard", "Intérêt de retard"},
            {"penTaux", "Pourcentage de la pénalité"}, {"mini", "Montant minimum"}, {"maxi", "Montant maximum"},
            {"penMontant", "Montant de la pénalité"}};
        for (const auto &[c, libelle] : champs) {
            // The label decides which wording is expected: mini, maxi and penMontant start with
            // "Montant" and get the amount messages. Changing a label here can therefore change
            // the expected text too.
            const bool montant = libelle.startsWith(u"Montant");
            // Wrapping c in QByteArray compares the characters; a bare == between two char
            // pointers would compare addresses.
            const QString lettres = QByteArray(c) == "differe"
                ? QStringLiteral(" : indique un nombre entier en chiffres (par exemple 12).")
                : QStringLiteral(" : indique un nombre en chiffres (par exemple 12 ou 2,5).");
            QTest::addRow("%s abc", c) << c << "abc" << libelle + (montant ? montantLettres : lettres);
            // The text is a 5 followed by three capital letters O. A reader that stops at the
            // first non-digit would return 5 and hide the typing mistake.
            QTest::addRow("%s 5OOO", c) << c << "5OOO" << libelle + (montant ? montantLettres : lettres);
            // The sign is the typographic minus, not the ASCII hyphen. It must still be understood
            // as a minus, since the expected message asks for a positive value and not for digits.
            QTest::addRow("%s −5", c) << c << "−5"
                                      << libelle
                    + (montant ? QStringLiteral(" : indique un montant positif.")
                               : QStringLiteral(" : indique un nombre positif."));
            if (montant)
                QTest::addRow("%s 5.000", c) << c << "5.000" << libelle + ambigu;
            // 1e3 is 1000 in exponent form: over the 100 allowed for frais and the 360 allowed for
            // differe, so both are refused. The other fields have no such cap and the empty string
            // marks them as accepted. The no-break space before the percent sign is part of the
            // compared text.
            QTest::addRow("%s 1e3", c) << c << "1e3"
                                       << (QByteArray(c) == "frais"
                                                  ? QStringLiteral("Frais de dossier : indique au plus 100\u00a0%.")
                                                  : QByteArray(c) == "differe"
                                                  ? QStringLiteral("Différé : indique au plus 360.")
                                                  : QString());
        }
        // The deferral is a whole number, so its ambiguity message differs from the one for
        // amounts and needs its own row.
        QTest::newRow("différé 5.000") << "differe"
                                       << "5.000"
                                       << "Différé : « 5.000 » est ambigu : écris 5000 sans séparateur de milliers.";
        QTest::newRow("différé 2,5") << "differe"
                                     << "2,5"
                                     << "Différé : indique un nombre entier.";
        QTest::newRow("échéances en lettres") << "n"
                                              << "douze" << n;
    }
    // Puts the text into one field of a valid state, then checks two paths against the same
    // expected message: enregistrer for the whole form and lecture for the single field.
    void controles()
    {
        QFETCH(QString, champ);
        QFETCH(QString, texte);
        QFETCH(QString, erreur);
        produit_form::Etat e = valide();
        if (champ == u"nom")
            e.nom = texte;
        else if (champ == u"taux")
            e.taux = texte;
        else if (champ == u"n")
            e.n = texte;
        else if (champ == u"differe")
            e.differe = texte;
        else if (champ == u"frais")
            e.frais = texte;
        else if (champ == u"tauxRetard")
            e.tauxRetard = texte;
        else if (champ == u"penTaux") {
            // valide() starts with the penalty mode aucune, and a penalty value is saved only
            // under its matching mode. The mode is set first so that the typed text counts.
            e.penMode = QStringLiteral("pourcentage");
            e.penTaux = texte;
        } else if (champ == u"penMontant") {
            e.penMode = QStringLiteral("fixe");
            e.penMontant = texte;
        } else if (champ == u"mini")
            e.mini = texte;
        else if (champ == u"maxi")
            e.maxi = texte;
        else {
            // Splits "500|" into "500" and an empty text, which is how a row expresses a maximum
            // left blank.
            e.mini = texte.section(u'|', 0, 0);
            e.maxi = texte.section(u'|', 1, 1);
        }
        // The null map stands for no existing product, so the given id is the one used. The result
        // holds either the product map or the refusal text.
        const auto r = produit_form::enregistrer(e, Json(), QStringLiteral("p-nouveau"));
        if (erreur.isEmpty()) {
            // The accepted bornes rows have a maximum that is empty or 0; in both cases the key
            // must be absent, not stored as 0.
            QVERIFY(std::holds_alternative<Json>(r));
            if (champ == u"bornes")
                QVERIFY(!json::trouver(std::get<Json>(r), "montant_max"));
        } else {
            QVERIFY(std::holds_alternative<QString>(r));
            QCOMPARE(std::get<QString>(r), erreur);
        }
        // lecture gives the message of one field from its text, empty when accepted. A name is not
        // a number and bornes is two fields in one text, so neither goes through it.
        if (champ != u"nom" && champ != u"bornes")
            QCOMPARE(produit_form::lecture(e, champ, texte), erreur);
    }

    // The state starts with three faults at once. Only the first is reported, and repairing it
    // uncovers the next: name, then rate, then count.
    void ordreDesRefus()
    {
        produit_form::Etat e = valide();
        e.nom = QStringLiteral("A");
        e.taux.clear();
        e.n = QStringLiteral("0");
        // std::get throws when the result holds the other alternative, so an unexpected acceptance
        // fails the test here too.
        QCOMPARE(std::get<QString>(produit_form::enregistrer(e, Json(), "x")),
            QStringLiteral("Donne un nom au produit (ex. « Crédit scolaire »)."));
        // Two letters are enough: the refusal moves on to the rate, which shows the name has
        // passed.
        e.nom = QStringLiteral("Ab");
        QCOMPARE(std::get<QString>(produit_form::enregistrer(e, Json(), "x")),
            QStringLiteral("Indique le taux d'intérêt (0 s'il n'y en a pas)."));
        e.taux = QStringLiteral("1");
        QCOMPARE(std::get<QString>(produit_form::enregistrer(e, Json(), "x")),
            QStringLiteral("Nombre d'échéances entre 1 et 360."));
        // The single due date does not check the count.
        e.mode = QStringLiteral("classique");
        QVERIFY(std::holds_alternative<Json>(produit_form::enregistrer(e, Json(), "x")));
    }

    // Checks which keys reach the saved map, first with a schedule, then with the single due date,
    // then with the other penalty mode. An absent key has a meaning of its own, so presence is
    // tested as well as value.
    void carteProduit()
    {
        produit_form::Etat e = valide();
        e.nom = QStringLiteral("  Crédit scolaire  ");
        e.differe = QStringLiteral("2");
        e.frais = QStringLiteral("1,5");
        e.tauxRetard = QStringLiteral("");
        Json p = std::get<Json>(produit_form::enregistrer(e, Json(), QStringLiteral("p-nouveau")));
        QCOMPARE(json::texte(p, "id"), QStringLiteral("p-nouveau"));
        QCOMPARE(json::texte(p, "nom"), QStringLiteral("Crédit scolaire"));
        QCOMPARE(json::entier(p, "n"), 6);
        QCOMPARE(json::entier(p, "differe"), 2);
        QCOMPARE(json::nombre(p, "frais_pct"), 1.5);
        // An empty late rate leaves no key at all, whereas the "0" typed further down is stored as
        // 0.0. The two must not be merged.
        QVERIFY(!json::trouver(p, "taux_retard"));
        QVERIFY(!json::trouver(p, "interet_octroi"));
        QVERIFY(!json::trouver(p, "penalite_taux") && !json::trouver(p, "penalite"));
        QVERIFY(!json::trouver(p, "actif"));
        QStringList cles;
        for (auto it = p.begin(); it != p.end(); ++it)
            cles << QString::fromStdString(it.key());
        // Filled fields of the schedule are not saved with the single due date.
        e.mode = QStringLiteral("classique");
        // Unlike the schedule fields, this choice is kept with the single due date. When false, as
        // above, it is simply not written.
        e.interetOctroi = true;
        e.tauxRetard = QStringLiteral("0");
        e.penMode = QStringLiteral("pourcentage");
        // The amount is filled while the percentage mode is chosen, so penalite must stay out of
        // the map until the mode changes to fixe below.
        e.penMontant = QStringLiteral("300");
        p = std::get<Json>(produit_form::enregistrer(e, Json(), QStringLiteral("p-nouveau")));
        QCOMPARE(json::champ(p, "interet_octroi"), Json(true));
        // Passing the key as the QVERIFY2 message makes a failure name the key that was wrongly
        // saved.
        for (const char *absente : {"unite", "methode", "frequence", "n", "differe", "frais_pct", "penalite"})
            QVERIFY2(!json::trouver(p, absente), absente);
        QCOMPARE(json::champ(p, "taux_retard"), Json(0.0));
        QCOMPARE(json::champ(p, "penalite_taux"), Json(0.0));
        // Only the mode changes: the 300 typed earlier is now saved, and penalite_taux disappears
        // from the map.
        e.penMode = QStringLiteral("fixe");
        p = std::get<Json>(produit_form::enregistrer(e, Json(), QStringLiteral("p-nouveau")));
        QCOMPARE(json::nombre(p, "penalite"), 300.0);
        QVERIFY(!json::trouver(p, "penalite_taux"));
    }

    // Saving over an existing product keeps its id and ignores the one passed in. A disabled
    // product stays disabled after an edit, while an active one is saved without the key, since
    // absence already means active.
    void actifGarde()
    {
        const produit_form::Etat e = valide();
        const Json desactive{{"id", "p1"}, {"nom", "Ancien"}, {"actif", false}};
        const Json p = std::get<Json>(produit_form::enregistrer(e, desactive, QStringLiteral("autre")));
        QCOMPARE(json::texte(p, "id"), QStringLiteral("p1"));
        QCOMPARE(json::champ(p, "actif"), Json(false));
        const Json actif{{"id", "p2"}, {"nom", "Actif"}, {"actif", true}};
        QVERIFY(!json::trouver(std::get<Json>(produit_form::enregistrer(e, actif, "autre")), "actif"));
        // Disabling then enabling again leaves it active.
        QCOMPARE(json::champ(produit_form::basculer(produit_form::basculer(actif)), "actif"), Json(true));
        // Without the key the product counts as active, so the first toggle must write false.
        QCOMPARE(json::champ(produit_form::basculer(Json{{"id", "p3"}}), "actif"), Json(false));
    }

    void configuration()
    {
        const Json cfg{{"taux_interet", 5}, {"produits_credit", Json::array({Json{{"id", "a"}}, 3, "x"})},
            {"parts", {{"valeur", 10}}}};
        // Of the three entries only the map {"id": "a"} is a product; the number 3 and the text
        // "x" are dropped.
        QCOMPARE(produit_form::produitsDe(cfg).size(), size_t(1));
        // Replaces the product list alone. The other settings must come through unchanged, because
        // the result is a whole configuration and a lost key would be a lost setting.
        const Json nouvelle = produit_form::cfgAvecProduits(cfg, Json::array({Json{{"id", "a"}}, Json{{"id", "b"}}}));
        QCOMPARE(nouvelle["produits_credit"].size(), size_t(2));
        QCOMPARE(nouvelle["taux_interet"], cfg["taux_interet"]);
        QCOMPARE(nouvelle["parts"], cfg["parts"]);
        // The first code leads and repeats are dropped. In the last case CDF comes first, USD is
        // taken from the list, the list's second CDF is skipped, and EUR, the second argument,
        // closes the result.
        QCOMPARE(produit_form::codesDevises("CDF", "USD"), (QStringList{"CDF", "USD"}));
        QCOMPARE(produit_form::codesDevises("CDF", "CDF"), (QStringList{"CDF"}));
        QCOMPARE(produit_form::codesDevises("CDF", "EUR", {"USD", "CDF"}), (QStringList{"CDF", "USD", "EUR"}));
    }
};

// The guiless main starts no graphical application, so the test runs without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProduitFormModele)
#include "tst_produit_form_modele.moc"
