#pragma once
// The maker's publishing of update packages. A key pair is made once: update-secret.key
// (owner-only, kept by the maker) and update-public.key (goes beside every program). A
// package is signed for its program (file kind 1 desk client, 2 chair player) and version
// with the secret key (UpdateSignature) and stored as the newest update row, as the maker:
// the clinics' logins may not write update rows. A package is refused when the program it
// carries is not the kind's or is stamped with another version. An earlier row published
// again becomes the newest: the programs that have not installed a later one take it. Failures
// are OrvixError with a Korean reason.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class MakerConnection;

namespace UpdatePublisher {

// Writes FOLDER/update-secret.key and FOLDER/update-public.key (never over existing files);
// returns the public key's text.
QString KeyGen(const QString &folder);

struct SignedPackage
{
    int kind = 0;
    QString version;
    qint64 packageBytes = 0;
    QString publicKey; // the text of the key that checks the signature
    QByteArray blob;   // the package with its signature, as the update row keeps it
};

// Checks the kind ("1" or "2") and the version (four numbers), reads the secret key and the
// package, checks the program in the package (OrvixClient or OrvixChair, stamped with version)
// and signs it; nothing goes to the server.
SignedPackage Sign(const QString &kindText, const QString &version, const QString &secretKeyFile,
                   const QString &packageFile);

// Stores the signed package as the newest update row of its kind; returns what to tell.
QString Store(MakerConnection &maker, const SignedPackage &package);

struct Published
{
    int id = 0;
    int kind = 0;
    QString version;
    QDateTime registered;
    qint64 bytes = 0;     // the package with its signature
    bool current = false; // the newest of its kind: what the programs are offered
};

// Every update row, newest first.
QList<Published> List(MakerConnection &maker);

// The row updateId stored again as the newest of its kind (its signature covers kind and
// version, so it stays valid); returns what to tell.
QString PublishAgain(MakerConnection &maker, int updateId);

QString KindText(int kind); // 데스크 프로그램 / 체어 프로그램

} // namespace UpdatePublisher
