// Sentences for errors, the authentication service's texts in French, the
// organisation-type label, and what a launch says when it cannot go on.
#include "base/erreurs.h"
#include "core/demarrage.h"
#include "core/horsligne.h"
#include "core/main.h"

#include "support/principal.h"

namespace {
// Expected sentences are written out in full, so a change of wording in the code under test fails
// here and has to be repeated on purpose.
const QString kSansConnexion =
    QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");
// This sentence promises that a retry creates nothing twice, so it may be shown only for a late
// answer; reponseTardive() checks that link.
const QString kDelai = QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double.");
const QString kRole = QStringLiteral("Ton rôle ne permet pas cette action. Demande au propriétaire de l'organisation.");

// Builds the exception a data row asks for by number, because a row carries its kind as a plain
// int. The code argument reaches the exception for kind 0 alone; the other kinds ignore it, so
// callers can pass "P0001" throughout. Kinds 2, 6 and 7 are the same class with a different Genre.
// A new kind needs a free number, and 5 is already used by a row that relies on the default
// branch.
std::exception_ptr erreurMessages(int genre, const QString &message, const QString &code = {})
{
    switch (genre) {
    case 0: return std::make_exception_ptr(ErreurBackend(message, code));
    case 1: return std::make_exception_ptr(ErreurAuth(message, 400));
    case 2: return std::make_exception_ptr(ErreurReseau(message, ErreurReseau::Genre::Nom));
    case 3: return std::make_exception_ptr(ErreurDelai(message));
    case 4: return std::make_exception_ptr(std::runtime_error(message.toStdString()));
    case 8: return std::make_exception_ptr(Refus(message));
    case 6: return std::make_exception_ptr(ErreurReseau(message, ErreurReseau::Genre::Delai));
    case 7: return std::make_exception_ptr(ErreurReseau(message, ErreurReseau::Genre::Coupure));
    // Kind 5 lands here: an int is thrown, which a handler for std::exception does not catch, so
    // the code under test needs a catch-all.
    default: return std::make_exception_ptr(42);
    }
}
} // namespace

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    void lisible_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("attendu");
        // ErreurDelai stands for two situations told apart by its text: "hors ligne" means no
        // connection, while "délai dépassé" means the answer came too late.
        QTest::newRow("hors ligne de Local::net") << 3 << "hors ligne"
                                                  << "" << kSansConnexion;
        QTest::newRow("nom introuvable") << 2 << "Host not found"
                                         << "" << kSansConnexion;
        // The server took the request and answered too late: not the connection.
        QTest::newRow("délai de Local::net") << 3 << "délai dépassé"
                                             << "" << kDelai;
        // Same class as the "nom introuvable" and "connexion coupée" rows, yet a different
        // sentence: a timed-out request may have reached the server, so it must not be blamed on
        // the connection.
        QTest::newRow("délai de la requête") << 6 << "Operation timed out"
                                             << "" << kDelai;
        QTest::newRow("connexion coupée") << 7 << "Connexion fermée"
                                          << "" << kSansConnexion;
        QTest::newRow("42501") << 0 << "permission denied for table membres"
                               << "42501" << kRole;
        // The code is P0001, the same as in the next row, so it is the text about row-level
        // security that must lead to the role sentence.
        QTest::newRow("row-level security") << 0 << "new row violates row-level security policy for table \"x\""
                                            << "P0001" << kRole;
        // A backend message that matches no known case is shown word for word, since the server's
        // own refusal already explains itself.
        QTest::newRow("autre erreur backend") << 0 << "Montant invalide"
                                              << "P0001"
                                              << "Montant invalide";
        // The word "Connection" in the message is enough for the connection sentence, even though
        // the error is an ErreurBackend carrying a code.
        QTest::newRow("backend qui parle de Connection") << 0 << "Connection pool exhausted"
                                                         << "53300" << kSansConnexion;
        QTest::newRow("authentification") << 1 << "Invalid login credentials"
                                          << ""
                                          << "E-mail ou mot de passe incorrect.";
        // The three sentences below tell which script the server still needs. Picking one takes
        // two things at once: an answer saying that something is absent, and a name that belongs
        // to that feature.
        const QString roles = QStringLiteral(
            "Le serveur n'a pas encore les rôles sur mesure : exécute d'abord le script SQL v0.16 dans Supabase.");
        const QString validation =
            QStringLiteral("Le serveur n'a pas encore la validation à deux personnes : exécute d'abord le script SQL "
                           "v0.25 dans Supabase.");
        const QString compta = QStringLiteral(
            "Le serveur n'a pas encore la comptabilité : exécute d'abord le script SQL v0.25 dans Supabase.");
        // The function sits in the schema "nuvra" here and in "public" further down; both forms
        // must be recognised.
        QTest::newRow("procédure d'invitation absente") << 0 << "Could not find the function nuvra.creer_invitation"
                                                        << "PGRST202" << roles;
        // A missing column counts as an absence too: code 42703 with the name role_perso_id leads
        // to the same sentence as the missing invitation function.
        QTest::newRow("colonne de rôle absente") << 0 << "column equipe_org.role_perso_id does not exist"
                                                 << "42703" << roles;
        QTest::newRow("table des validations absente") << 0 << "Could not find the table 'public.validations'"
                                                       << "PGRST205" << validation;
        QTest::newRow("décision absente") << 0 << "Could not find the function public.decider_validation"
                                          << "PGRST202" << validation;
        QTest::newRow("clôture absente") << 0 << "Could not find the function public.cloturer_periode"
                                         << "PGRST202" << compta;
        // An absence that names nothing tied to a script keeps its own text, rather than sending
        // the reader to the wrong script.
        QTest::newRow("table sans fonction nommée") << 0 << "Could not find the table membres"
                                                    << "PGRST205"
                                                    << "Could not find the table membres";
        // The reverse case: "validations" is a known name, but the message is a refusal, so it
        // must not be taken for a missing table.
        QTest::newRow("nom connu sans absence") << 0 << "validations: montant refusé"
                                                << "P0001"
                                                << "validations: montant refusé";
        // The name "cloturer" appears here as well, but being offline comes first: nothing can be
        // concluded about what the server has.
        QTest::newRow("absence hors ligne") << 3 << "cloturer: hors ligne"
                                            << "" << kSansConnexion;
        // The text of an unexpected exception is technical, so "boom" is replaced by the general
        // sentence and never reaches the user.
        QTest::newRow("exception quelconque") << 4 << "boom"
                                              << ""
                                              << "Une erreur est survenue. Réessaie.";
        QTest::newRow("pas une exception") << 5 << ""
                                           << ""
                                           << "Une erreur est survenue. Réessaie.";
    }
    void lisible()
    {
        QFETCH(int, genre);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(QString, attendu);
        // The code column matters for the ErreurBackend rows alone; the other rows leave it empty.
        QCOMPARE(horsligne::lisible(erreurMessages(genre, message, code)), attendu);
    }

    // A call the server decides, failed, in its page's frame: a late answer
    // is said alone (the frame's "not issued" may be untrue), with one full
    // stop; the frame's cause (the connection) only when the network did not
    // answer, never after a refusal; never two full stops in a row.
    void echecAppel_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("attendu");
        // kSansConnexion already ends with a full stop and the frame has one right after %1, so
        // one of the two must go before the frame's last sentence follows.
        const QString sansReseau =
            QStringLiteral("Attestation non émise : Pas de connexion Internet pour le moment. "
                           "Réessaie quand le réseau est revenu. Il faut une connexion Internet.");
        // For a late answer the frame disappears altogether and the result is kDelai alone, for
        // both kinds of delay.
        QTest::newRow("délai de Local::net") << 3 << "délai dépassé" << kDelai;
        QTest::newRow("délai de la requête") << 6 << "Operation timed out" << kDelai;
        QTest::newRow("hors ligne") << 3 << "hors ligne" << sansReseau;
        QTest::newRow("nom introuvable") << 2 << "Failed host lookup" << sansReseau;
        // The text brings its own full stop and the frame adds another: one remains, and the
        // frame's sentence about the connection is dropped because the server did answer.
        QTest::newRow("refus du serveur") << 0 << "Action réservée au propriétaire."
                                          << QStringLiteral("Attestation non émise : Action réservée au propriétaire.");
        // Here the text has no full stop, so the one in the frame must be kept.
        QTest::newRow("refus sans point")
            << 0 << "Code déjà utilisé" << QStringLiteral("Attestation non émise : Code déjà utilisé.");
        // A Refus is treated like a refusal by the server: framed, with one full stop and no
        // mention of the connection. The colon inside its text must not disturb the framing.
        QTest::newRow("borne d'un texte")
            << 8 << "Texte trop long : 500 caractères au plus."
            << QStringLiteral("Attestation non émise : Texte trop long : 500 caractères au plus.");
    }
    void echecAppel()
    {
        QFETCH(int, genre);
        QFETCH(QString, message);
        QFETCH(QString, attendu);
        // The frame has three parts: what failed, %1 for the reason, and the cause to be kept or
        // dropped. The rows above check all three.
        const QString cadre = QStringLiteral("Attestation non émise : %1. Il faut une connexion Internet.");
        const QString phrase = horsligne::echecAppel(cadre, erreurMessages(genre, message, QStringLiteral("P0001")));
        QCOMPARE(phrase, attendu);
        // With an empty frame the result must equal lisible(), so a caller without a frame loses
        // nothing. The exception is built again for each call from the same three values.
        QCOMPARE(horsligne::echecAppel(QString(), erreurMessages(genre, message, QStringLiteral("P0001"))),
            horsligne::lisible(erreurMessages(genre, message, QStringLiteral("P0001"))));
    }

    // A late answer, the only one the server may have carried out: every
    // creating write carries its request key or its row's id, so it is said
    // as safe to send again; any other failure is said as before.
    void reponseTardive_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tardive");
        QTest::newRow("délai de Local::net") << 3 << "délai dépassé" << true;
        QTest::newRow("délai de la requête") << 6 << "Operation timed out" << true;
        QTest::newRow("hors ligne") << 3 << "hors ligne" << false;
        // A cut connection is not counted as a late answer, although it is an ErreurReseau like
        // the timed-out request two rows above.
        QTest::newRow("coupure") << 7 << "Connection closed" << false;
        QTest::newRow("refus du serveur") << 0 << "Action réservée au propriétaire." << false;
    }
    void reponseTardive()
    {
        QFETCH(int, genre);
        QFETCH(QString, message);
        QFETCH(bool, tardive);
        const std::exception_ptr e = erreurMessages(genre, message, QStringLiteral("P0001"));
        QCOMPARE(horsligne::reponseTardive(e), tardive);
        // Compares in both directions: the retry sentence appears when the answer is late, and for
        // the other rows lisible() must give something else. Were the two functions to drift
        // apart, a user could be told that a retry is harmless after a different failure.
        QCOMPARE(horsligne::lisible(e) == kDelai, tardive);
    }

    // "The server lacks this procedure", told apart from every other answer
    // that happens to name it, and from another procedure's absence.
    void procedureAbsente_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("absente");
        // Used by most rows, so the name stays the same while the text around it changes; the
        // result then depends on the text alone.
        const QString retirer = QStringLiteral("retirer_participant");
        QTest::newRow("PGRST202") << "PGRST202: function public.retirer_participant not found" << retirer << true;
        // The name is followed directly by its parameter list, so an opening parenthesis has to
        // count as the end of the name.
        QTest::newRow("Could not find") << "Could not find the function public.retirer_participant(p_membre)" << retirer
                                        << true;
        QTest::newRow("public.x") << "Could not find the function public.x"
                                  << "x" << true;
        // Another schema, and more words after the name: neither the prefix "public." nor the end
        // of the text may be required.
        QTest::newRow("sans paramètres")
            << "PGRST202 Could not find the function nuvra.x without parameters in the schema cache"
            << "x" << true;
        // PostgreSQL's own wording, with code 42883 and no schema before the name, is accepted
        // beside the PGRST codes.
        QTest::newRow("PostgreSQL") << "42883 function lien_adhesion(uuid) does not exist"
                                    << "lien_adhesion" << true;
        // Tables count as well, and here the name is enclosed in quotes together with its schema.
        QTest::newRow("table absente") << "PGRST205 Could not find the table 'public.rapprochements'"
                                       << "rapprochements" << true;
        QTest::newRow("autre procédure") << "Could not find the function public.noter_tontine" << retirer << false;
        // The code PGRST202 alone proves nothing: the text must also hold the name asked for.
        QTest::newRow("code d'une autre") << "PGRST202 inviter_bailleur"
                                          << "acces_bailleurs" << false;
        // A longer name holding this one is another procedure.
        QTest::newRow("nom plus long") << "Could not find the function public.retirer_participant_v2" << retirer
                                       << false;
        // A name that is only the beginning of the one asked for does not match either, so names
        // are compared whole in both directions.
        QTest::newRow("nom plus court") << "Could not find the function public.retirer" << retirer << false;
        // This row and the next two contain the exact name, but speak of a refusal, of rights and
        // of the network. Treating them as an absence would hide the real reason behind "the
        // server lacks this procedure".
        QTest::newRow("refus") << "retirer_participant : Ce membre a déjà reçu sa cagnotte" << retirer << false;
        QTest::newRow("droits") << "42501 permission denied for function retirer_participant" << retirer << false;
        QTest::newRow("réseau") << "retirer_participant: Connection refused" << retirer << false;
        QTest::newRow("vide") << "" << retirer << false;
        // An empty name asks whether any procedure is missing. The wording of the absence is still
        // required, as the next row shows with a plain refusal.
        QTest::newRow("n'importe laquelle") << "404 Could not find the function"
                                            << "" << true;
        QTest::newRow("n'importe laquelle, refus") << "P0001 Montant invalide"
                                                   << "" << false;
    }
    void procedureAbsente()
    {
        QFETCH(QString, texte);
        QFETCH(QString, nom);
        QFETCH(bool, absente);
        QCOMPARE(horsligne::procedureAbsente(texte, nom), absente);
        // What the error says, not how it is dressed: the backend's code
        // and message joined, as its error's text gives them.
        QCOMPARE(horsligne::procedureAbsente(ErreurBackend(texte, QStringLiteral("P0001")).texte(), nom), absente);
    }

    void messageConnexion_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        // The sentence is looked up in the "message" field of the JSON, and without regard to
        // case, since the message is all capitals here.
        QTest::newRow("json invalid credentials") << R"({"code":400,"message":"INVALID LOGIN CREDENTIALS"})"
                                                  << "E-mail ou mot de passe incorrect.";
        // When the JSON gives no usable message, the text received is returned untouched. The null
        // row below even keeps its leading space, which shows that the original is handed back and
        // not a re-encoded copy.
        QTest::newRow("json sans message") << R"({"code":400})"
                                           << R"({"code":400})";
        QTest::newRow("json message null") << R"( {"message":null})"
                                           << R"( {"message":null})";
        // Text that starts like JSON but does not parse must be handled as plain text, without an
        // exception getting out.
        QTest::newRow("json cassé") << "{pas du json"
                                    << "{pas du json";
        QTest::newRow("envoi")
            << "Error sending recovery email"
            << "L'e-mail n'a pas pu être envoyé par le serveur d'envoi. Réessaie dans quelques minutes ; si cela continue, préviens Velmor.";
        QTest::newRow("anonyme désactivé")
            << "Anonymous sign-ins are disabled"
            << "Les invitations par code ne sont pas encore activées sur le serveur. Préviens le propriétaire de l'organisation (réglage « Allow anonymous sign-ins » de Supabase).";
        QTest::newRow("non confirmé")
            << "Email not confirmed"
            << "Ton adresse e-mail n'est pas encore confirmée : ouvre le lien reçu par e-mail (regarde aussi les spams).";
        QTest::newRow("déjà inscrit")
            << "User already registered"
            << "Un compte existe déjà avec cette adresse e-mail. Connecte-toi, ou utilise « Mot de passe oublié ? ».";
        // The number of seconds varies from one answer to the next, so the match cannot depend on
        // it.
        QTest::newRow("trop de demandes")
            << "For security purposes, you can only request this after 38 seconds."
            << "Trop de demandes en peu de temps. Patiente quelques minutes, puis réessaie.";
        QTest::newRow("jeton expiré") << "Token has expired or is invalid"
                                      << "Code incorrect ou expiré. Demande un nouveau code.";
        // Two wordings, "Token has expired or is invalid" and "Invalid token", share one sentence
        // because the remedy is the same: ask for a new code.
        QTest::newRow("jeton invalide") << "Invalid token"
                                        << "Code incorrect ou expiré. Demande un nouveau code.";
        QTest::newRow("mot de passe faible") << "Password should be at least 8 characters."
                                             << "Mot de passe trop faible : au moins 8 caractères.";
        // With case ignored, this text also contains "password should be", like the weak-password
        // row above. A test on that common part alone would give the wrong advice, so the two must
        // be told apart by the rest.
        QTest::newRow("même mot de passe") << "New password should be different from the old password."
                                           << "Le nouveau mot de passe doit être différent de l'ancien.";
        QTest::newRow("e-mail invalide") << "Unable to validate email address: invalid format"
                                         << "Adresse e-mail incorrecte.";
        // Matching ignores case, but an unknown text must come back with its capitals, not in the
        // lowered form used to compare.
        QTest::newRow("inconnu garde sa casse") << "Something Else"
                                                << "Something Else";
    }
    void messageConnexion()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        QCOMPARE(horsligne::messageConnexion(texte), attendu);
    }

    void typeDe_data()
    {
        QTest::addColumn<QString>("org");
        QTest::addColumn<QString>("attendu");
        // The label is a prefix for other text, which is why it ends with " · ". Without a type
        // the result is fully empty, so no lone separator is displayed.
        QTest::newRow("sans type") << R"({"nom":"X"})"
                                   << "";
        // A variant without a type is ignored: "v" does not appear.
        QTest::newRow("type null") << R"({"types_organisation":null,"variante":"v"})"
                                   << "";
        QTest::newRow("nom seul") << R"({"types_organisation":{"code":"avec","nom":"AVEC"}})"
                                  << "AVEC · ";
        QTest::newRow("variante null") << R"({"types_organisation":{"nom":"AVEC"},"variante":null})"
                                       << "AVEC · ";
        QTest::newRow("avec variante") << R"({"types_organisation":{"nom":"AVEC"},"variante":"Femmes"})"
                                       << "AVEC (Femmes) · ";
    }
    void typeDe()
    {
        QFETCH(QString, org);
        QFETCH(QString, attendu);
        QCOMPARE(appli::typeDe(json::decoder(org)), attendu);
    }

    // A launch goes on to the window, or ends with its sentence. A lock
    // that cannot be written, or a store a full disk keeps closed, is told
    // as the full disk, never as another instance holding the store.
    void suiteDuLancement_data()
    {
        const QString dejaOuvert =
            QStringLiteral("Nuvra est déjà ouvert sur cet ordinateur. Retrouve sa fenêtre dans la barre des tâches.");
        const QString disquePlein = QStringLiteral(
            "Espace disque insuffisant : libère de la place sur le disque de l'ordinateur, puis réessaie. Rien n'a été perdu.");
        // The enum values are stored as int to fit the column's type, and cast back when
        // demarrage::suite() is called.
        const int prise = int(InstanceUnique::Issue::Prise), tenue = int(InstanceUnique::Issue::Tenue),
                  nonEcrite = int(InstanceUnique::Issue::NonEcrite);
        QTest::addColumn<int>("verrou");
        QTest::addColumn<bool>("avertie");
        QTest::addColumn<int>("stockage"); // 0 opened, 1 no room on the disk, 2 another failure
        QTest::addColumn<bool>("continuer");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("code");
        QTest::newRow("stock ouvert") << prise << false << 0 << true << QString() << 0;
        // The other instance has been told to come forward, so this launch ends without a word and
        // with code 0: the user already sees the window.
        QTest::newRow("autre instance venue devant") << tenue << true << 0 << false << QString() << 0;
        QTest::newRow("autre instance muette") << tenue << false << 0 << false << dejaOuvert << 0;
        // The store is not at fault in this row: the lock alone leads to the full-disk sentence
        // and to exit code 1.
        QTest::newRow("verrou non écrit") << nonEcrite << false << 0 << false << disquePlein << 1;
        QTest::newRow("stock sans place") << prise << false << 1 << false << disquePlein << 1;
        // A store that fails for a reason other than disk space does not stop the launch: it goes
        // on, with no sentence and code 0.
        QTest::newRow("stock illisible") << prise << false << 2 << true << QString() << 0;
    }
    void suiteDuLancement()
    {
        QFETCH(int, verrou);
        QFETCH(bool, avertie);
        QFETCH(int, stockage);
        QFETCH(bool, continuer);
        QFETCH(QString, texte);
        QFETCH(int, code);
        // Left null when the store opened: suite() reads an empty pointer as "no failure".
        std::exception_ptr echec;
        if (stockage == 1)
            echec = std::make_exception_ptr(ErreurDisquePlein(QStringLiteral("disk I/O error")));
        else if (stockage == 2)
            echec = std::make_exception_ptr(ErreurStockage(QStringLiteral("file is not a database")));
        const demarrage::Suite suite = demarrage::suite(InstanceUnique::Issue(verrou), avertie, echec);
        QCOMPARE(suite.continuer, continuer);
        QCOMPARE(suite.texte, texte);
        QCOMPARE(suite.code, code);
    }
};

NUVRA_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
