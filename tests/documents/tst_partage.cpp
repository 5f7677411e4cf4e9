// What the share sheet offers and opens, and the receipt archive as its page
// lists and reopens it.
#include "base/erreurs.h"
#include "core/horsligne_interne.h"
#include "documents/archive_recus.h"
#include "documents/partage.h"
#include "support/attente.h"
#include "support/environnement.h"

#include <QUrl>
#include <QtTest>

namespace {

// An absent phone or e-mail becomes JSON null, while a given one stays a string even when it is
// empty, so a test can present both forms to the receipt builder.
DocNuvra unRecu(std::optional<QString> telephone, std::optional<QString> email)
{
    return recu::recu({.orgId = QStringLiteral("org-1"),
        .orgNom = QStringLiteral("AVEC Tujenge"),
        .membre = Json{{"id", "m-1"}, {"numero", 7}, {"nom_complet", "Awa Diallo"},
            {"telephone", telephone ? Json(u8(*telephone)) : Json()}, {"email", email ? Json(u8(*email)) : Json()}},
        .numero = QStringLiteral("3F2A9C1E"),
        .titre = QStringLiteral("Reçu de remboursement"),
        .type = QStringLiteral("remboursement"),
        .operation = {LigneDoc{QStringLiteral("Montant payé"), QStringLiteral("25 000 CDF")}},
        .avant = {},
        .apres = {}});
}

// Fills the document directly instead of going through the receipt builder: it has a phone and an
// e-mail but no archive information, and it allows Excel. That makes it the counterpart of unRecu
// in the option tests.
DocNuvra unRapport()
{
    return DocNuvra{.titre = QStringLiteral("Rapport de la réunion n° 4"),
        .orgNom = QStringLiteral("AVEC Tujenge"),
        .fichier = QStringLiteral("Rapport reunion 4"),
        .blocs = {BlocDoc{.notes = {QStringLiteral("Aucune remarque.")}}},
        .telephone = QStringLiteral("+243 81 000 0001"),
        .email = QStringLiteral("awa@tujenge.test"),
        .avecExcel = true};
}

// Keeps the order in which the options are offered, so comparing the lists also checks their order
// on the sheet.
QStringList canaux(const DocNuvra &d)
{
    QStringList l;
    for (const recu::OptionPartage &o : recu::optionsPartage(d))
        l << o.canal;
    return l;
}

// A null membre has to become JSON null explicitly, because a string cannot be built from a null
// pointer. The shared reference holds ':' and '/' so that reouverture can see them replaced in the
// file name.
Json ligneRec(const char *id, const char *membre, const char *titre, const char *creeLe, Json envoyeLe = Json(),
    Json canal = Json())
{
    return Json{{"id", id}, {"membre_id", membre ? Json(membre) : Json()}, {"reunion_id", nullptr}, {"type", "reunion"},
        {"reference", "RECU: ancien/nom"}, {"titre", titre}, {"contenu", "AVEC Tujenge\nRECU\nMontant : 5 000 CDF"},
        {"envoye_le", envoyeLe}, {"canal", canal}, {"cree_le", creeLe}};
}

// Four rows, listed out of display order, each with its own edge: r1 is sent with a channel, r2 is
// unsent, r3 has no member and was sent without a channel, and r4 has an unfinished date. The
// first member has a phone with outer spaces and an empty e-mail; the second has neither key.
Json unBundle()
{
    const Json snap = {{"m",
                           Json::array({{{"id", "m-1"}, {"numero", 7}, {"nom_complet", "Awa Diallo"},
                                            {"telephone", " +243 81 000 0001 "}, {"email", ""}},
                               {{"id", "m-2"}, {"numero", 8}, {"nom_complet", "Binta Kasongo"}}})},
        {"rec",
            Json::array({ligneRec("r1", "m-1", "Reçu de crédit accordé", "2024-04-01T08:00:00Z", "2024-04-01T09:00:00Z",
                             "PDF"),
                ligneRec("r2", "m-2", "Reçu de la réunion n° 3", "2024-04-20T08:00:00Z"),
                ligneRec("r3", nullptr, "Rapport au bailleur", "2024-05-01T08:00:00Z", "2024-05-01T09:00:00Z", nullptr),
                ligneRec("r4", "m-1", "Reçu de la réunion n° 4", "2024-05")})}};
    return horsligne::interne::assembler(QStringLiteral("o1"), snap);
}

QStringList titres(const archive_recus::Vue &v)
{
    QStringList l;
    for (const archive_recus::LigneArchive &x : v.lignes)
        l << x.titre;
    return l;
}

} // namespace

// Each test gets its own environment, so a receipt queued by one test cannot show up in the
// archive counts of another.
class TestPartage : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementTest> env;

private slots:
    void init() { env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { env.reset(); }

    // The number keeps a leading plus and the digits and loses spaces, dots, hyphens and
    // parentheses: "(081) 000-00-01" becomes "0810000001". A text without usable digits gives an
    // empty string.
    void numeroSms_data()
    {
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QString>("numero");
        QTest::newRow("espaces, points, +") << QStringLiteral(" +243 81.000 0001 ") << QStringLiteral("+243810000001");
        QTest::newRow("tirets et parenthèses") << QStringLiteral("(081) 000-00-01") << QStringLiteral("0810000001");
        QTest::newRow("sans chiffre") << QStringLiteral("pas de téléphone") << QString();
        QTest::newRow("vide") << QString() << QString();
        // Only the digits 0 to 9 count. A Unicode-aware test such as QChar::isDigit would accept
        // these characters too and let them into the SMS link.
        QTest::newRow("chiffres arabes-indiens") << QStringLiteral("٠٨١") << QString();
    }
    void numeroSms()
    {
        QFETCH(QString, telephone);
        QFETCH(QString, numero);
        QCOMPARE(recu::numeroSms(telephone), numero);
        // The SMS option depends on the cleaned number and not on the raw text, so "pas de
        // téléphone" must not offer it although the field is filled.
        QCOMPARE(canaux(unRecu(telephone, {})).contains(recu::canal::sms), !numero.isEmpty());
    }

    void options_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<QStringList>("attendus");
        // Excel follows the document's own flag, and handing over in person is offered for
        // receipts but not for this report.
        QTest::newRow("rapport avec Excel, sans archive")
            << 0 << QStringList{"Impression", "PDF", "Excel", "SMS", "E-mail", "Copie"};
        QTest::newRow("reçu avec téléphone et e-mail")
            << 1 << QStringList{"Impression", "PDF", "SMS", "E-mail", "Copie", "Main propre"};
        QTest::newRow("reçu sans téléphone ni e-mail") << 2 << QStringList{"Impression", "PDF", "Copie", "Main propre"};
        QTest::newRow("e-mail vide") << 3 << QStringList{"Impression", "PDF", "Copie", "Main propre"};
    }
    void options()
    {
        QFETCH(int, cas);
        QFETCH(QStringList, attendus);
        DocNuvra d = cas == 0 ? unRapport()
            : cas == 1        ? unRecu(QStringLiteral("+243 81 000 0001"), QStringLiteral("awa@tujenge.test"))
                              : unRecu({}, {});
        // Assigning an empty QString makes the optional hold a value, which differs from no e-mail
        // at all. The expected options are the same as in case 2, so an empty address must count
        // as none.
        if (cas == 3)
            d.email = QString();
        QCOMPARE(canaux(d), attendus);
    }

    void textesDesOptions()
    {
        const QList<recu::OptionPartage> o = recu::optionsPartage(unRapport());
        QStringList l;
        for (const recu::OptionPartage &x : o)
            l << x.titre + QLatin1Char('|') + x.sousTitre;
        // Title and subtitle are joined with a bar, so "Imprimer|" stands for an empty subtitle.
        // The SMS line shows the cleaned number, although the document holds it with spaces.
        QCOMPARE(l,
            (QStringList{"Imprimer|", "Partager en PDF|WhatsApp, e-mail, Bluetooth, enregistrer…",
                "Fichier Excel (.xlsx)|Pour modifier, calculer ou envoyer en tableau",
                "Envoyer par SMS au membre|+243810000001", "Envoyer par e-mail au membre|awa@tujenge.test",
                "Copier le texte|Pour le coller dans WhatsApp ou un document"}));
        QCOMPARE(recu::optionsPartage(unRecu({}, {})).last().sousTitre,
            QStringLiteral("Note que le membre a bien reçu son reçu"));
    }

    // A private creditor's borrower is a "débiteur" in every option that names him.
    void optionsDuDebiteur()
    {
        recu::ParamsRecu p{.orgId = QStringLiteral("org-1"),
            .orgNom = QStringLiteral("Prêts Kalala"),
            .membre = Json{{"id", "m-1"}, {"numero", 2}, {"nom_complet", "Jean Mbuyi"},
                {"telephone", "+243 81 000 0002"}, {"email", "jean@exemple.test"}},
            .numero = QStringLiteral("1A"),
            .titre = QStringLiteral("Reçu de remboursement"),
            .type = QStringLiteral("remboursement")};
        // The word must be set before the receipt is built, since the options read it from the
        // finished document and not from these parameters.
        p.personne = QStringLiteral("débiteur");
        QStringList l;
        for (const recu::OptionPartage &x : recu::optionsPartage(recu::recu(p)))
            l << x.titre + QLatin1Char('|') + x.sousTitre;
        QVERIFY(l.contains(QStringLiteral("Envoyer par SMS au débiteur|+243810000002")));
        QVERIFY(l.contains(QStringLiteral("Envoyer par e-mail au débiteur|jean@exemple.test")));
        QVERIFY(l.contains(QStringLiteral("Remis en main propre|Note que le débiteur a bien reçu son reçu")));
        // Searches the joined texts of all the options, so the default word left in a single title
        // or subtitle fails the test.
        QVERIFY(!l.join(u' ').contains(QStringLiteral("membre")));
    }

    void liens_data()
    {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<QString>("destinataire");
        QTest::addColumn<QString>("sujet");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("lien");
        // Accents are encoded as their UTF-8 bytes, so "ç" gives %C3%A7. A line break gives %0A,
        // and a space gives %20 and not '+', which a mail or SMS program may show as a plus sign.
        QTest::newRow("sms") << true << "+243810000001"
                             << ""
                             << "Reçu n° 1\nMerci !"
                             << "sms:+243810000001?body=Re%C3%A7u%20n%C2%B0%201%0AMerci%20!";
        // '&', '=' and '%' inside the body are encoded, because left bare they would end the body
        // or be read as the start of an escape. The parentheses and the '@' of the address can
        // stay as they are.
        QTest::newRow("e-mail")
            << false << "awa@tujenge.test"
            << "RECU DU MEMBRE 7 - Awa"
            << "a&b=c (d) 50%"
            << "mailto:awa@tujenge.test?subject=RECU%20DU%20MEMBRE%207%20-%20Awa&body=a%26b%3Dc%20(d)%2050%25";
        // A '?' or '&' within the address is encoded, so the whole text stays one recipient and
        // adds no bcc and no second body to the message.
        QTest::newRow("adresse hostile") << false << "x@y.z?bcc=espion@mal.test&body=faux"
                                         << "S"
                                         << "T"
                                         << "mailto:x@y.z%3Fbcc%3Despion@mal.test%26body%3Dfaux?subject=S&body=T";
        // A bare comma separates recipients in a mailto link and a bare '#' starts the fragment,
        // so both must be encoded to keep the address in one piece.
        QTest::newRow("destinataires ajoutés, dièse, espace, accent")
            << false << "a@b.c,c@d.e #é"
            << "S"
            << "T"
            << "mailto:a@b.c%2Cc@d.e%20%23%C3%A9?subject=S&body=T";
    }
    void liens()
    {
        QFETCH(bool, sms);
        QFETCH(QString, destinataire);
        QFETCH(QString, sujet);
        QFETCH(QString, texte);
        QFETCH(QString, lien);
        // An SMS link has no subject, so sujet goes unused in that case.
        const QString l = sms ? recu::lienSms(destinataire, texte) : recu::lienEmail(destinataire, sujet, texte);
        QCOMPARE(l, lien);
        // The launcher receives the link as it was built.
        const QUrl url = QUrl::fromEncoded(l.toUtf8(), QUrl::StrictMode);
        // Strict parsing rejects a badly encoded link instead of mending it, and the comparison
        // after it proves that passing through QUrl changes no character.
        QVERIFY(url.isValid());
        QCOMPARE(QString::fromLatin1(url.toEncoded()), lien);
        if (!sms)
            QCOMPARE(url.path(QUrl::FullyDecoded), destinataire);
    }

    // The project's own error and a standard exception both end as the same prefix followed by
    // their message. They travel as exception_ptr, so the function has to rethrow to learn the
    // type.
    void messageEchec()
    {
        QCOMPARE(recu::messageEchec(std::make_exception_ptr(Erreur(QStringLiteral("disque plein")))),
            QStringLiteral("Action impossible : disque plein"));
        QCOMPARE(recu::messageEchec(std::make_exception_ptr(std::runtime_error("boom"))),
            QStringLiteral("Action impossible : boom"));
    }

    void archiveVue_data()
    {
        QTest::addColumn<bool>("nonEnvoyes");
        QTest::addColumn<QString>("recherche");
        QTest::addColumn<QStringList>("attendus");
        // r4 comes first although its date "2024-05" sorts before r3's "2024-05-01T08:00:00Z" as
        // plain text: here the unfinished date is placed ahead of the complete ones.
        QTest::newRow("tous, le plus récent d'abord") << false << ""
                                                      << QStringList{"Reçu de la réunion n° 4", "Rapport au bailleur",
                                                             "Reçu de la réunion n° 3", "Reçu de crédit accordé"};
        // The sending date decides, not the channel: r3 has no channel but was sent, so it is left
        // out, and r4 and r2 remain.
        QTest::newRow("non envoyés") << true << "" << QStringList{"Reçu de la réunion n° 4", "Reçu de la réunion n° 3"};
        // The search text is trimmed and compared without regard to case. It matches the member's
        // name here, since neither title contains "awa".
        QTest::newRow("nom en autre casse")
            << false << "  aWA " << QStringList{"Reçu de la réunion n° 4", "Reçu de crédit accordé"};
        QTest::newRow("nom et non envoyés") << true << "awa" << QStringList{"Reçu de la réunion n° 4"};
        // r3 has no member to search, so it can only be found by its title.
        QTest::newRow("titre, sans membre connu") << false << "BAILLEUR" << QStringList{"Rapport au bailleur"};
        QTest::newRow("rien") << false << "zzz" << QStringList{};
    }
    void archiveVue()
    {
        QFETCH(bool, nonEnvoyes);
        QFETCH(QString, recherche);
        QFETCH(QStringList, attendus);
        const archive_recus::Vue v = archive_recus::vue(unBundle(), nonEnvoyes, recherche);
        QCOMPARE(titres(v), attendus);
        // The chips count every row, whatever the filter and the search.
        QCOMPARE(v.tous, 4);
        // Even the search "zzz", which lists nothing, leaves the counts at 4 and 2.
        QCOMPARE(v.nonEnvoyes, 2);
    }

    void archiveTextes()
    {
        const archive_recus::Vue v = archive_recus::vue(unBundle(), false, QString());
        QStringList l;
        for (const archive_recus::LigneArchive &x : v.lignes)
            l << x.membreTexte + QStringLiteral(" · ") + x.date + QStringLiteral(" | ") + x.envoi;
        // Covers the fallbacks in display order: r4's unfinished date reads "—", r3 without a
        // member reads "Membre", and r3 sent without a channel reads "Envoyé" without the
        // parentheses that r1 has.
        QCOMPARE(l,
            (QStringList{"7. Awa Diallo · — | Pas encore envoyé", "Membre · 01/05/2024 | Envoyé",
                "8. Binta Kasongo · 20/04/2024 | Pas encore envoyé", "7. Awa Diallo · 01/04/2024 | Envoyé (PDF)"}));
        // A snapshot without members or receipts gives an empty view with zero counts, not an
        // error.
        const archive_recus::Vue vide =
            archive_recus::vue(horsligne::interne::assembler(QStringLiteral("o1"), Json::object()), false, QString());
        QCOMPARE(vide.tous, 0);
        QCOMPARE(vide.nonEnvoyes, 0);
        QVERIFY(vide.lignes.isEmpty());
    }

    void recuEnFileListePremier()
    {
        // A meeting's receipt archived a moment ago, not yet synchronised.
        const DocNuvra d = unRecu({}, {});
        attendre(recu::archiverRecus(QStringLiteral("org-1"), {d}));
        // The queued receipt is merged in when the bundle is assembled. The organisation must be
        // "org-1", the one it was archived under, and not the "o1" that unBundle uses.
        const Json b = horsligne::interne::assembler(
            QStringLiteral("org-1"), Json{{"m", unBundle()["m"]}, {"rec", unBundle()["rec"]}});
        const archive_recus::Vue v = archive_recus::vue(b, false, QString());
        // Four rows from the snapshot plus the one still waiting in the queue, which is listed
        // even before r4.
        QCOMPARE(v.tous, 5);
        QCOMPARE(v.lignes.first().titre, d.titre);
        QCOMPARE(v.lignes.first().envoi, QStringLiteral("Pas encore envoyé"));
        // The archive row stores the member's id without the name, so this text has to be looked
        // up in the snapshot's members.
        QCOMPARE(v.lignes.first().membreTexte, QStringLiteral("7. Awa Diallo"));
        // Marked as sent: the row reads so at once, before any sync.
        attendre(recu::marquerRecuEnvoye(d, recu::canal::sms));
        // The first bundle was assembled before the receipt was marked, so a new one is needed to
        // see the change.
        const Json b2 = horsligne::interne::assembler(
            QStringLiteral("org-1"), Json{{"m", unBundle()["m"]}, {"rec", unBundle()["rec"]}});
        QCOMPARE(archive_recus::vue(b2, false, QString()).lignes.first().envoi, QStringLiteral("Envoyé (SMS)"));
    }

    void reouverture()
    {
        const Json org = {{"id", "o1"}, {"nom", "AVEC Tujenge"}};
        const archive_recus::Vue v = archive_recus::vue(unBundle(), false, QString());
        // Row 0 is r4, the one for Awa Diallo. This is a reference into v, so v must stay alive
        // while it is used.
        const archive_recus::LigneArchive &avecMembre = v.lignes[0];
        const DocNuvra d = archive_recus::docRouvert(org, avecMembre.ligne, avecMembre.membre);
        QCOMPARE(d.titre, QStringLiteral("Reçu de la réunion n° 4"));
        QCOMPARE(d.orgNom, QStringLiteral("AVEC Tujenge"));
        // The stored reference "RECU: ancien/nom" goes through the file name rule, which turns ':'
        // and '/' into hyphens.
        QCOMPARE(d.fichier, QStringLiteral("RECU- ancien-nom"));
        QVERIFY(d.sousTitre.isEmpty() && d.estRecu && !d.avecExcel);
        QCOMPARE(d.blocs.size(), 1);
        // The stored text is not parsed back into tables: each of its lines becomes a note of one
        // block.
        QCOMPARE(d.blocs[0].notes, (QStringList{"AVEC Tujenge", "RECU", "Montant : 5 000 CDF"}));
        // The outer spaces of the stored phone are removed and the inner ones kept, while the
        // empty e-mail becomes no value at all. That is why the options below include SMS but not
        // e-mail.
        QCOMPARE(d.telephone, std::optional<QString>(QStringLiteral("+243 81 000 0001")));
        QVERIFY(!d.email);
        QCOMPARE(canaux(d), (QStringList{"Impression", "PDF", "SMS", "Copie", "Main propre"}));
        // The same row, its stored text; the reference becomes the file name.
        const Json row = recu::_ligneArchive(d, true, recu::canal::pdf);
        // The row keeps its own id instead of getting one derived from a key, so marking a
        // reopened receipt as sent updates the stored row and does not add a second one.
        QCOMPARE(qs(row["id"]), QStringLiteral("r4"));
        QCOMPARE(qs(row["contenu"]), QStringLiteral("AVEC Tujenge\nRECU\nMontant : 5 000 CDF"));
        QCOMPARE(qs(row["reference"]), QStringLiteral("RECU- ancien-nom"));
        QCOMPARE(qs(row["type"]), QStringLiteral("reunion"));
        QCOMPARE(qs(row["membre_id"]), QStringLiteral("m-1"));
        QVERIFY(row["reunion_id"].is_null());

        // A donor report has no member: neither SMS nor e-mail.
        const DocNuvra sans = archive_recus::docRouvert(org, v.lignes[1].ligne, v.lignes[1].membre);
        QCOMPARE(canaux(sans), (QStringList{"Impression", "PDF", "Copie", "Main propre"}));
        QVERIFY(!sans.archive->membreId);

        // A row without type, reference or text.
        const DocNuvra nu = archive_recus::docRouvert(org, Json{{"id", "z"}}, Json());
        // Each gap has its own default: the title "Reçu", the file name "RECU", the type "recu".
        // The content is an empty text that is present, not an absent one.
        QCOMPARE(nu.titre, QStringLiteral("Reçu"));
        QCOMPARE(nu.fichier, QStringLiteral("RECU"));
        QCOMPARE(nu.archive->type, QStringLiteral("recu"));
        QCOMPARE(nu.archive->contenu, std::optional<QString>(QString()));
    }
};

QTEST_MAIN(TestPartage)
#include "tst_partage.moc"
