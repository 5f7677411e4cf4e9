// The rules settings page: its gate (creating the code, opening with the
// code exactly as typed, the held-back tries), the save queued as one
// org_config, and the fines and social-cases editors.
#include "platform/ui/champ_lu.h"
#include "base/empreinte.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "pages/messages.h"
#include "platform/preferences_app.h"
#include "organisations/reglages_org.h"
#include "organisations/ui/reglages_page.h"
#include "platform/ui/messages.h"
#include "support/dialogues_test.h"
#include "support/piege_ecriture.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

namespace {

Json orgAvecReglagesPage()
{
    return Json{
        {"id", "o1"}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"types_organisation", {{"code", "avec"}}}};
}

// The same five module names are passed to lecture in saisieEnregistree. Keep the two lists alike,
// as the refusal sentence worked out there is compared with the one the page shows.
Json snapshotReglagesPage(Json cfg)
{
    Json s = Json::object();
    s["m"] = Json::array();
    s["mods"] = Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions"});
    s["cfg"] = std::move(cfg);
    return s;
}

// QVERIFY returns only from the function it stands in. A missing field is recorded as a failure
// here, but the calling test carries on after this helper. The text is set by program, so Qt emits
// textChanged and not textEdited.
void taper(QWidget *page, const QString &champ, const QString &texte)
{
    auto *c = page->findChild<QLineEdit *>(champ);
    QVERIFY(c);
    c->setText(texte);
}

} // namespace

// Most tests take the same path: seed the organisation with a configuration, show the page, wait
// for the code field, type the code, call ouvrir, then work on formulaireEtat or on the widgets
// and wait for enregistrer. The result is read in three places: Local::file for what is queued,
// pages::derniereOp for the last operation, and pages::messages for the sentences shown.
class TestReglagesPage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and before each data row, so the rows of
    // saisieEnregistree do not share a queue. The environment comes first, since the preference
    // and the Protection state are set up on top of it.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        Protection::reinitialiserMemoire();
    }
    void cleanup()
    {
        // What Protection holds in memory is not part of m_env, so destroying the environment
        // would not clear it. It is reset on both sides of a test, so that the five wrong tries of
        // essaisRetenus cannot hold back the code in the next one.
        Protection::reinitialiserMemoire();
        Pref::animations.definir(true);
        m_env.reset();
    }

    void creationDuCode()
    {
        // The configuration starts with a logo and no code. Having no code makes the page offer
        // creation instead of asking for one, and the logo is there to show that saving the code
        // keeps the other keys.
        const Json org = pages::semerOrg(orgAvecReglagesPage(), snapshotReglagesPage(Json{{"logo", "l.png"}}));
        {
            ReglagesPage p(org);
            pages::montrerAvecMessages(&p);
            QTRY_VERIFY(p.findChild<QLineEdit *>(QStringLiteral("Nouveau code")));
            QVERIFY(pages::capturer(&p, QStringLiteral("reglages_creation_code")));
            // Too short, trimmed or not; then two different entries: nothing queued.
            for (const QString &essai : {QStringLiteral("abc"), QStringLiteral("  abc  ")}) {
                taper(&p, QStringLiteral("Nouveau code"), essai);
                taper(&p, QStringLiteral("Confirmer le code"), essai);
                attendre(p.creerCode());
            }
            // Both entries have four characters once trimmed, so the length check lets them
            // through and only the comparison can refuse them. It is made on the raw texts: the
            // leading space alone makes them different.
            taper(&p, QStringLiteral("Nouveau code"), QStringLiteral(" abcd"));
            taper(&p, QStringLiteral("Confirmer le code"), QStringLiteral("abcd"));
            attendre(p.creerCode());
            // One check covers the three refused tries. The messages of earlier tries are still
            // listed after later ones, so both sentences can be looked for at the end.
            QVERIFY(Local::file().empty());
            QVERIFY(pages::messages(&p).contains(QStringLiteral("Le code doit avoir au moins 4 caractères.")));
            QVERIFY(pages::messages(&p).contains(QStringLiteral("Les deux codes ne sont pas identiques.")));
            QVERIFY(!p.estOuverte());

            // Only the confirmation is typed again. The first field must still hold the text with
            // its leading space after the refusal, otherwise this try would fail too.
            taper(&p, QStringLiteral("Confirmer le code"), QStringLiteral(" abcd"));
            attendre(p.creerCode());
            QVERIFY(p.estOuverte());
            const Json op = pages::derniereOp();
            QCOMPARE(json::texte(op, "type"), QStringLiteral("org_config"));
            // What is queued is the fingerprint of the code with its leading space, not the code
            // in clear. The logo beside it shows that the operation carries the whole
            // configuration and not just the changed key.
            QCOMPARE(json::texte(op.at("cfg"), "code"), reglages::empreinte(QStringLiteral(" abcd")));
            QCOMPARE(json::texte(op.at("cfg"), "logo"), QStringLiteral("l.png"));
        }
        // Opened again: locked; only " abcd" opens it.
        ReglagesPage p(org);
        // The seeded configuration had no code, so this second page can only be locked because it
        // reads back what the first one saved. The inner block has already destroyed the first
        // page, and nothing of its open state can help here.
        pages::montrerAvecMessages(&p);
        QTRY_VERIFY(p.findChild<QLineEdit *>(QStringLiteral("Code")));
        QVERIFY(pages::capturer(&p, QStringLiteral("reglages_verrouillee")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p, QStringLiteral("reglages_verrouillee")));
        taper(&p, QStringLiteral("Code"), QStringLiteral("abcd"));
        p.ouvrir();
        QVERIFY(!p.estOuverte());
        QVERIFY(pages::messages(&p).contains(QStringLiteral("Code incorrect.")));
        taper(&p, QStringLiteral("Code"), QStringLiteral(" abcd"));
        p.ouvrir();
        QVERIFY(p.estOuverte());
    }

    // The clock is moved with Horloge instead of waiting. Five wrong tries start a hold of 30
    // seconds: at 29 the right code is still refused with 1 second left, and at 31 it opens. The
    // refused try at 29 does not start the hold again, otherwise the last one would fail.
    void essaisRetenus()
    {
        const Json org = pages::semerOrg(orgAvecReglagesPage(),
            snapshotReglagesPage(Json{{"code", u8(reglages::empreinte(QStringLiteral("4321")))}}));
        ReglagesPage p(org);
        pages::montrerAvecMessages(&p);
        QTRY_VERIFY(p.findChild<QLineEdit *>(QStringLiteral("Code")));
        taper(&p, QStringLiteral("Code"), QStringLiteral("0000"));
        // The wrong code is typed once for five calls, so every call to ouvrir must count as a try
        // even when the text has not changed.
        for (int i = 0; i < 5; ++i)
            p.ouvrir();
        taper(&p, QStringLiteral("Code"), QStringLiteral("4321"));
        Horloge::avancer(29);
        p.ouvrir();
        QVERIFY(!p.estOuverte());
        QVERIFY(pages::messages(&p).contains(QStringLiteral("Trop de codes incorrects. Réessaie dans 1 seconde.")));
        Horloge::avancer(2);
        p.ouvrir();
        QVERIFY(p.estOuverte());
    }

    void enregistrement()
    {
        // The configuration has no penalty, which leaves its percentage empty in the form, and it
        // has a chart of accounts that must come out of the save untouched.
        const Json cfg = {
            {"code", u8(reglages::empreinte(QStringLiteral("4321")))}, {"plan_comptable", {{"571", "Caisse"}}}};
        const Json org = pages::semerOrg(orgAvecReglagesPage(), snapshotReglagesPage(cfg));
        ReglagesPage p(org);
        pages::montrerAvecMessages(&p, {1000, 900});
        QTRY_VERIFY(p.findChild<QLineEdit *>(QStringLiteral("Code")));
        taper(&p, QStringLiteral("Code"), QStringLiteral("4321"));
        p.ouvrir();
        QTRY_VERIFY(p.findChild<QPushButton *>(QStringLiteral("enregistrer")));
        // Neither value is in the seeded configuration, so 25 and 3 are the defaults the form
        // fills in. The 25 is then found as a number in the saved rules below, although nobody
        // typed it.
        QCOMPARE(p.formulaireEtat().membresMax, QStringLiteral("25"));
        QCOMPARE(p.formulaireEtat().creditMultiple, QStringLiteral("3"));

        // The penalty percentage is missing: refused, nothing queued.
        attendre(p.enregistrer());
        QVERIFY(Local::file().empty());
        QVERIFY(pages::messages(&p).contains(
            QStringLiteral("Indique le pourcentage de la pénalité de retard, ou choisis « Aucune ».")));

        // formulaireEtat returns a reference to the live form, so this writes the state that
        // enregistrer reads, without going through the line edit. The text "10" is queued as the
        // number 10.
        p.formulaireEtat().penTaux = QStringLiteral("10");
        attendre(p.enregistrer());
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("org_config"));
        QCOMPARE(json::texte(op, "org"), QStringLiteral("o1"));
        QVERIFY(op.at("cfg").at("plan_comptable") == cfg.at("plan_comptable"));
        QCOMPARE(op.at("cfg").at("retard_credit").at("taux").get<double>(), 10.0);
        QCOMPARE(op.at("cfg").at("regles_groupe").at("membres_max").get<qint64>(), qint64(25));
        QVERIFY(pages::messages(&p).contains(QStringLiteral("Réglages enregistrés.")));
        // After a successful save the page's own configuration is the one just queued, so a later
        // save starts from it and not from the one first loaded.
        QVERIFY(p.cfg() == op.at("cfg"));
        QVERIFY(pages::capturer(&p, QStringLiteral("reglages_ouverte")));
        // A new page is built for each size and starts locked, so the code is typed each time. It
        // still opens with 4321 after the save above, which shows that saving the rules kept the
        // code.
        pages::pourChaqueAffichage([&org](QSize taille, const QString &suffixe) {
            ReglagesPage vue(org);
            pages::montrer(&vue, taille);
            QTRY_VERIFY(vue.findChild<QLineEdit *>(QStringLiteral("Code")));
            taper(&vue, QStringLiteral("Code"), QStringLiteral("4321"));
            vue.ouvrir();
            QTRY_VERIFY(vue.findChild<QPushButton *>(QStringLiteral("enregistrer")));
            QVERIFY(pages::capturer(&vue, QStringLiteral("reglages_ouverte") + suffixe));
            QVERIFY(pages::sansDefilementLateral(&vue));
            // Further down, the long choices of the group's rules, wrapped.
            QRadioButton *choix = nullptr;
            for (QRadioButton *r : vue.findChildren<QRadioButton *>())
                if (r->text().startsWith(QStringLiteral("Payé dès la remise")))
                    choix = r;
            QVERIFY(choix);
            // The button must be at least as high as its text needs at the width it was given, or
            // the wrapped lines would be cut.
            QVERIFY(choix->height() >= choix->heightForWidth(choix->width()));
            vue.findChild<QScrollArea *>()->ensureWidgetVisible(choix);
            choix->setFocus(); // its ring in the picture
            QVERIFY(pages::capturer(&vue, QStringLiteral("reglages_ouverte_bas") + suffixe));
        });
    }

    // A number typed in a field of the form and saved: the configuration
    // queued holds the value the check read, or the field is framed with
    // its sentence and nothing is queued.
    void saisieEnregistree_data()
    {
        // Twelve fields times five texts give sixty rows. Each row names the field by its form
        // key, gives the text to type, the JSON pointer of the value in the saved configuration,
        // and the number expected there.
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<double>("attendu"); // -1: refused
        const QList<std::pair<const char *, const char *>> champs = {{"partMin", "/parts/min"},
            {"partMax", "/parts/max"}, {"alerte0", "/alertes/absences_suite"}, {"alerte1", "/alertes/absences_total"},
            {"alerte2", "/alertes/retards_total"}, {"alerte3", "/alertes/epargne_manquee"},
            {"alerte4", "/alertes/jours_echeance"}, {"cycleMois", "/cycle_mois"},
            {"membresMax", "/regles_groupe/membres_max"}, {"partsCycleMax", "/regles_groupe/parts_cycle_max"},
            {"creditMultiple", "/regles_groupe/credit_multiple"}, {"solMontant", "/solidarite/montant"}};
        // A space before a group of three digits, a decimal comma and an exponent are all read as
        // numbers. In "1 5" the space does not separate a group of three, so the text is refused
        // and not read as 15.
        const QList<std::pair<const char *, double>> textes = {
            {"1 000", 1000}, {"24,0", 24}, {"1e2", 100}, {"1 5", -1}, {"abc", -1}};
        for (const auto &[cle, chemin] : champs)
            for (const auto &[texte, valeur] : textes) {
                // A cycle lasts at most 120 months.
                const double attendu = qstrcmp(cle, "cycleMois") == 0 && valeur > 120 ? -1 : valeur;
                // For cycleMois, "1 000" gives 1000, which is over 120 and becomes a refusal,
                // while "1e2" gives 100 and stays accepted. The row name holds the key and the
                // text, so a single row can be run alone.
                QTest::addRow("%s %s", cle, texte) << cle << texte << chemin << attendu;
            }
    }
    void saisieEnregistree()
    {
        QFETCH(QString, cle);
        QFETCH(QString, texte);
        QFETCH(QString, chemin);
        QFETCH(double, attendu);
        // The other values are chosen so that only the typed field can decide the outcome. With
        // min 1 and max 2000, a minimum of 1000 stays under the maximum and a maximum of 24 stays
        // over the minimum. The penalty rate is filled in, since a missing one refuses the save by
        // itself.
        const Json cfg = {{"code", u8(reglages::empreinte(QStringLiteral("4321")))},
            {"parts", {{"actif", true}, {"valeur", 500}, {"min", 1}, {"max", 2000}}},
            {"retard_credit", {{"mode", "pourcentage"}, {"taux", 10}}}};
        const Json org = pages::semerOrg(orgAvecReglagesPage(), snapshotReglagesPage(cfg));
        ReglagesPage p(org);
        pages::montrerAvecMessages(&p, {1000, 900});
        QTRY_VERIFY(p.findChild<QLineEdit *>(QStringLiteral("Code")));
        taper(&p, QStringLiteral("Code"), QStringLiteral("4321"));
        p.ouvrir();
        QTRY_VERIFY(p.findChild<QPushButton *>(QStringLiteral("enregistrer")));
        QLineEdit *champ = nullptr;
        for (QLineEdit *c : p.findChildren<QLineEdit *>()) {
            // Each bound line edit carries in texteForm the address of the form's QString it
            // edits. cleDe turns that address into a key by looking for it in the same form, so
            // the form must not be copied or moved. A line edit without the property gives a null
            // pointer and is skipped.
            const auto *t = reinterpret_cast<const QString *>(c->property("texteForm").value<quintptr>());
            if (t && reglages_org::cleDe(p.formulaireEtat(), t) == cle)
                champ = c;
        }
        QVERIFY(champ);
        champ->setText(texte);
        attendre(p.enregistrer());
        if (attendu < 0) {
            QVERIFY(Local::file().empty());
            QVERIFY(champ->property("erreur").toBool());
            // The expected sentence is worked out again by lecture from the same key and text, so
            // the test follows a change of wording. The first check keeps an empty sentence from
            // passing as a match.
            const QString refus = reglages_org::lecture(
                p.formulaireEtat(), {"reunions", "epargne", "credit", "solidarite", "sanctions"}, cle, texte);
            QVERIFY(!refus.isEmpty());
            QVERIFY2(pages::messages(&p).contains(refus), qPrintable(pages::messages(&p).join(u'|')));
            return;
        }
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("org_config"));
        QCOMPARE(op.at("cfg").at(Json::json_pointer(chemin.toStdString())).get<double>(), attendu);
    }

    // A save the store refuses: its sentence over the page, nothing queued,
    // the configuration shown kept; the next save goes through.
    void enregistrementRefuse()
    {
        const Json cfg = {{"code", u8(reglages::empreinte(QStringLiteral("4321")))}};
        const Json org = pages::semerOrg(orgAvecReglagesPage(), snapshotReglagesPage(cfg));
        ReglagesPage p(org);
        pages::montrerAvecMessages(&p, {1000, 900});
        QTRY_VERIFY(p.findChild<QLineEdit *>(QStringLiteral("Code")));
        taper(&p, QStringLiteral("Code"), QStringLiteral("4321"));
        p.ouvrir();
        QTRY_VERIFY(p.findChild<QPushButton *>(QStringLiteral("enregistrer")));
        // With the percentage given, the form passes its own checks and only the store can make
        // this save fail.
        p.formulaireEtat().penTaux = QStringLiteral("10");
        const Json avant = p.cfg();
        {
            // The trap lasts as long as this object, so the save must be awaited inside the block.
            // Once the block ends, writes work again for the second save.
            PiegeEcriture piege(m_env->cheminPreferences(), QStringLiteral("file"));
            attendre(p.enregistrer());
        }
        QVERIFY(Local::file().empty());
        QVERIFY(p.cfg() == avant);
        QVERIFY(pages::messages(&p).contains(horsligne::texteDisquePlein())
            || pages::messages(&p).contains(QStringLiteral("Une erreur est survenue. Réessaie.")));
        // Messages add up on the page, so the absence of the success sentence has to be checked
        // before the second save, which does show it.
        QVERIFY(!pages::messages(&p).contains(QStringLiteral("Réglages enregistrés.")));
        attendre(p.enregistrer());
        QCOMPARE(json::texte(pages::derniereOp(), "type"), QStringLiteral("org_config"));
        QVERIFY(pages::messages(&p).contains(QStringLiteral("Réglages enregistrés.")));
    }

    void editeurs()
    {
        const Json org = pages::semerOrg(orgAvecReglagesPage(),
            snapshotReglagesPage(
                Json{{"code", u8(reglages::empreinte(QStringLiteral("4321")))}, {"cas_sociaux", {{"actif", true}}}}));
        ReglagesPage p(org);
        pages::montrerAvecMessages(&p, {1000, 900});
        QTRY_VERIFY(p.findChild<QLineEdit *>(QStringLiteral("Code")));
        taper(&p, QStringLiteral("Code"), QStringLiteral("4321"));
        p.ouvrir();
        QTRY_VERIFY(p.findChild<QPushButton *>(QStringLiteral("ajouterSanction")));

        // A fine refused for its amount: the dialog stays open with it and
        // why; cancelled, nothing is added. Then one added.
        dialogues_test::quand(QStringLiteral("dialogueSanction"), [](QDialog *d) {
            // The handler is registered before editerSanction is called, because the dialog only
            // exists while that call is being awaited. It fills in the dialog and must close it,
            // otherwise the wait would not end.
            dialogues_test::remplir(d, QStringLiteral("Intitulé"), QStringLiteral("Retard"));
            dialogues_test::remplir(d, QStringLiteral("Montant fixe"), QStringLiteral("5.000"));
            // accept does not close the dialog here: "5.000" is refused instead of being read as 5
            // or 5000, and the text stays as typed with the field marked in error.
            d->accept();
            QVERIFY(d->isVisible());
            QLineEdit *montant = nullptr;
            for (QLineEdit *c : d->findChildren<QLineEdit *>())
                if (c->placeholderText() == u"Montant fixe")
                    montant = c;
            QVERIFY(montant && montant->property("erreur").toBool());
            QCOMPARE(montant->text(), QStringLiteral("5.000"));
            QVERIFY(ui::ChampLu::de(montant)->refus().startsWith(u"Montant fixe : « 5.000 »"));
            // Said once: under the amount's row, not again at the foot.
            QStringList dits;
            for (const QLabel *l : d->findChildren<QLabel *>())
                if (l->isVisible() && l->text().contains(ui::ChampLu::de(montant)->refus()))
                    dits << l->objectName();
            QCOMPARE(dits, QStringList{QStringLiteral("raisonChamp")});
            pages::capturer(d, QStringLiteral("reglages_editeur_sanction_refus"));
            d->reject();
        });
        attendre(p.editerSanction(std::nullopt, std::nullopt));
        QVERIFY(p.formulaireEtat().sanctions.isEmpty());
        dialogues_test::quand(QStringLiteral("dialogueSanction"), [](QDialog *d) {
            // Only the amount is typed. The name and the trigger checked below come from the
            // suggestion, and the currency is the organisation's reference currency, CDF.
            dialogues_test::remplir(d, QStringLiteral("Montant fixe"), QStringLiteral("500"));
            QVERIFY(pages::capturer(d, QStringLiteral("reglages_editeur_sanction")));
            d->accept();
        });
        attendre(p.editerSanction(std::nullopt, reglages_org::suggestionsSanctions().first()));
        QCOMPARE(p.formulaireEtat().sanctions.size(), 1);
        const Sanction s = p.formulaireEtat().sanctions.first();
        QCOMPARE(s.nom, QStringLiteral("Retard à la réunion"));
        QCOMPARE(s.declencheur, QStringLiteral("retard"));
        QCOMPARE(s.devise, QStringLiteral("CDF"));
        QCOMPARE(s.code.size(), 8);

        // A social case without an amount: decided case by case.
        dialogues_test::quand(QStringLiteral("dialogueCas"), [](QDialog *d) {
            dialogues_test::remplir(
                d, QStringLiteral("Cas (ex. : décès, maladie, naissance)"), QStringLiteral("Naissance"));
            QVERIFY(pages::capturer(d, QStringLiteral("reglages_editeur_cas")));
            d->accept();
        });
        attendre(p.editerCas(std::nullopt, std::nullopt));
        QCOMPARE(p.formulaireEtat().cas.size(), 1);
        QCOMPARE(p.formulaireEtat().cas.first().montant, 0.0);
        // The row's object name is built from the code given to the new case, so it has to be read
        // from the form first. The row may appear a little later, hence the waiting check.
        const QString ligne = QStringLiteral("cas_") + p.formulaireEtat().cas.first().code;
        QTRY_VERIFY(p.findChild<QWidget *>(ligne));
        QCOMPARE(p.findChild<QWidget *>(ligne)->findChild<QLabel *>(QStringLiteral("detail"))->text(),
            QStringLiteral("Montant décidé au cas par cas"));
        QVERIFY(pages::capturer(&p, QStringLiteral("reglages_listes")));
        QVERIFY(Local::file().empty()); // nothing saved before "Enregistrer les réglages"
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestReglagesPage)
#include "tst_reglages_page.moc"
