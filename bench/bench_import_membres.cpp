// Time and peak memory of the member-list readers on files at the size
// limit (15 Mo): ordinary lists of each kind, and texts built to make a
// careless reader slow (long runs without separators, soft line breaks).
#include "organisations/import_membres.h"
#include "platform/classeur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

// Times each member-list reader on input it is handed and prints, for each case, the elapsed time,
// the number of persons found and the peak memory. The plain CSV, vCard and workbook inputs are
// built before their timer starts, while the awkward texts are built inside the timed call, so
// their figures include that building. The peak is the highest the whole process has reached so
// far and never goes down: a case's figure may come from an earlier one, and the order of the
// cases matters.
long picMo()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes, hence one division to get Mo; on a platform that counts
    // in bytes the figure would be 1024 times too large.
    return u.ru_maxrss / 1024;
}

void mesurer(const char *nom, const std::function<qsizetype()> &lire)
{
    QElapsedTimer t;
    t.start();
    const qsizetype n = lire();
    std::printf("%-44s %8lld ms  %7lld personnes  pic %ld Mo\n", nom, qint64(t.elapsed()), qint64(n), picMo());
}

// Repeats the pattern whole, never cut, so the result may fall short of the limit by less than one
// pattern. The pattern must not be empty: the size would not grow and the loop would not end.
QString aTaille(const QString &motif)
{
    QString t;
    t.reserve(import_membres::kTailleMax);
    while (t.size() + motif.size() <= import_membres::kTailleMax)
        t += motif;
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using namespace import_membres;
    const qint64 limite = kTailleMax;

    QString csv = QStringLiteral("Nom;Téléphone;E-mail\n");
    for (int i = 0; csv.size() < limite; ++i)
        csv += QStringLiteral("Personne %1 Nom;+243 81 %2;p%1@exemple.cd\n").arg(i).arg(i, 7, 10, QLatin1Char('0'));
    mesurer("CSV ordinaire (15,7 M caractères)", [&] { return lireFichierTexte(QStringLiteral("m.csv"), csv).size(); });
    mesurer("le même en liste collée", [&] { return lireListe(csv).size(); });

    QString vcf;
    // The name is quoted-printable and cut by a soft line break: "=" at the end of a line joins it
    // to the next, so a reader must join the lines before it decodes the accents.
    for (int i = 0; vcf.size() < limite; ++i)
        vcf += QStringLiteral(
            "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:Ad=C3=A8le %1=\n Mul=C3=A9\nTEL:+243 81 %2\nEND:VCARD\n")
                   .arg(i)
                   .arg(i, 7, 10, QLatin1Char('0'));
    mesurer("vCard ordinaire", [&] { return lireVcard(vcf).size(); });

    Classeur c(QStringLiteral("Membres"));
    c.texte(0, 0, QStringLiteral("Nom"));
    c.texte(0, 1, QStringLiteral("Téléphone"));
    for (int i = 1; i <= 100000; ++i) {
        c.texte(i, 0, QStringLiteral("Personne %1").arg(i));
        c.texte(i, 1, QStringLiteral("+243 81 %1").arg(i, 7, 10, QLatin1Char('0')));
    }
    const QByteArray xlsx = c.octets();
    std::printf("(classeur de 100 000 lignes : %lld octets)\n", qint64(xlsx.size()));
    mesurer("classeur de 100 000 lignes", [&] { return lireClasseur(xlsx).size(); });

    mesurer("une ligne sans séparateur avec un @ au bout",
        [&] { return lireListe(aTaille(QStringLiteral("a")) + QStringLiteral("@b")).size(); });
    mesurer("un chiffre puis des espaces",
        [&] { return lireListe(QStringLiteral("1") + aTaille(QStringLiteral(" ")) + QStringLiteral("x")).size(); });
    mesurer("points et lettres en alternance",
        [&] { return lireListe(aTaille(QString(1000, QLatin1Char('.')) + QStringLiteral("a"))).size(); });
    mesurer("cellule CSV géante a@....", [&] {
        return lireFichierTexte(
            QStringLiteral("m.csv"), QStringLiteral("\"a@") + aTaille(QStringLiteral(".")) + QStringLiteral(",\""))
            .size();
    });
    mesurer("vCard : une valeur coupée en lignes douces", [&] {
        return lireVcard(QStringLiteral("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:A") + aTaille(QStringLiteral("=\n"))
            + QStringLiteral("b\nEND:VCARD\n"))
            .size();
    });
    return 0;
}
