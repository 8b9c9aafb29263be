#pragma once
// The maker's publishing of update packages. A key pair is made once: update-secret.key
// (owner-only, kept by the maker) and update-public.key (goes beside every program). A
// package is signed for its program (file kind 1 desk client, 2 chair player) and version
// with the secret key (UpdateSignature) and stored as the newest update row, as the maker:
// the clinics' logins may not write update rows. Failures are OrvixError with a Korean reason.
#include <QByteArray>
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
// package and signs it; nothing goes to the server.
SignedPackage Sign(const QString &kindText, const QString &version, const QString &secretKeyFile,
                   const QString &packageFile);

// Stores the signed package as the newest update row of its kind; returns what to tell.
QString Store(MakerConnection &maker, const SignedPackage &package);

} // namespace UpdatePublisher
