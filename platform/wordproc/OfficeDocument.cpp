/*
 * Loads a .docx or .odt archive into memory, searches and replaces in its text parts, and writes
 * the result as a new archive. Load keeps the raw file bytes beside the decoded XML of the text
 * parts; replaceAll edits that XML and flags the parts it touched; saveCopyAs starts from the raw
 * bytes and swaps in the flagged parts. Other entries therefore pass into the copy as they were.
 * The matching and the check that the markup can be walked are left to the OfficeXml functions.
 */
#include "platform/wordproc/OfficeDocument.h"

#include "platform/AppError.h"
#include "platform/OwnerFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <zip.h>

namespace {

// Also raised for a file that exists but cannot be opened; the message tells the two cases apart.
constexpr long kErrFileNotFound = 5174;
constexpr long kErrNotADocument = 5792;
constexpr long kErrWriteFailed = 5152;
const QString kDocumentSource = QStringLiteral("WordProcessor");

// Closes a zip archive opened only for reading.
struct ZipReader {
    // Null when the archive could not be opened. Releasing it in the destructor means an error
    // raised halfway through Load still frees it.
    zip_t* archive = nullptr;
    ~ZipReader()
    {
        if (archive)
            zip_discard(archive);
    }
};

// Reads one entry whole. The recorded size is checked before the buffer is allocated: exactly 512
// MiB (536870912 bytes) still passes, one byte more is refused, and so is an entry without a
// recorded size.
QByteArray readEntry(zip_t* archive, zip_int64_t index, const QString& path)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > 512u * 1024u * 1024u)
        RaiseError(kErrNotADocument, QStringLiteral("The document %1 cannot be read.").arg(path), kDocumentSource);
    zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!f)
        RaiseError(kErrNotADocument, QStringLiteral("The document %1 cannot be read.").arg(path), kDocumentSource);
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, data.data(), st.size);
    // Closed before the length check so the error path does not leak the handle. A failed read
    // gives -1, which differs from the size just as a short read does.
    zip_fclose(f);
    if (got != zip_int64_t(st.size))
        RaiseError(kErrNotADocument, QStringLiteral("The document %1 is damaged.").arg(path), kDocumentSource);
    return data;
}

bool isTextPart(OfficeFormat format, const QString& name)
{
    if (format == OfficeFormat::Odt)
        return name == QLatin1String("content.xml") || name == QLatin1String("styles.xml");
    static const QRegularExpression parts(
        QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    return parts.match(name).hasMatch();
}

} // namespace

std::unique_ptr<OfficeDocument> OfficeDocument::Load(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        RaiseError(kErrFileNotFound, QStringLiteral("This file could not be found. (%1)").arg(path), kDocumentSource);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(kErrFileNotFound, QStringLiteral("The file %1 cannot be opened: %2").arg(path, file.errorString()),
                   kDocumentSource);
    std::unique_ptr<OfficeDocument> doc(new OfficeDocument);
    doc->m_path = path;
    doc->m_original = file.readAll();
    file.close();

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with doc, so m_original must not change while the
    // archive is open. Since doc is declared before reader, it is destroyed after it when an error
    // unwinds.
    zip_source_t* source = zip_source_buffer_create(doc->m_original.constData(), zip_uint64_t(doc->m_original.size()),
                                                    0, &error);
    ZipReader reader;
    if (source) {
        reader.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        // The archive takes over the source only when opening succeeds; after a failure it must be
        // freed here.
        if (!reader.archive)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    const QString notADocument = QStringLiteral("The file %1 is not a .docx or .odt document.").arg(path);
    if (!reader.archive)
        RaiseError(kErrNotADocument, notADocument, kDocumentSource);

    // The main part decides the format, not the file extension. An archive holding both parts
    // counts as .docx.
    if (zip_name_locate(reader.archive, "word/document.xml", 0) >= 0)
        doc->m_format = OfficeFormat::Docx;
    else if (zip_name_locate(reader.archive, "content.xml", 0) >= 0)
        doc->m_format = OfficeFormat::Odt;
    else
        RaiseError(kErrNotADocument, notADocument, kDocumentSource);

    const zip_int64_t entries = zip_get_num_entries(reader.archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(reader.archive, zip_uint64_t(i), 0);
        if (!name)
            continue;
        const QString partName = QString::fromUtf8(name);
        if (!isTextPart(doc->m_format, partName))
            continue;
        Part part;
        part.name = partName;
        part.xml = QString::fromUtf8(readEntry(reader.archive, i, path));
        // Reading the paragraphs once checks that the part can be edited at all.
        OfficeXmlParagraphs(part.xml, doc->m_format);
        doc->m_parts.push_back(std::move(part));
    }
    return doc;
}

int OfficeDocument::replaceAll(const WordFind& find)
{
    int total = 0;
    for (Part& part : m_parts) {
        // Working on a copy keeps the part's earlier XML if the replacement raises an error; parts
        // handled before it keep their changes.
        QString xml = part.xml;
        const int n = ReplaceInOfficeXml(xml, m_format, find);
        if (n > 0) {
            part.xml = std::move(xml);
            part.changed = true;
            total += n;
        }
    }
    return total;
}

int OfficeDocument::count(const WordFind& find) const
{
    int total = 0;
    for (const Part& part : m_parts) {
        // Performs the replacement on a throwaway copy, so the result is the number replaceAll
        // would return for the same search.
        QString xml = part.xml;
        total += ReplaceInOfficeXml(xml, m_format, find);
    }
    return total;
}

QStringList OfficeDocument::paragraphs() const
{
    QStringList out;
    for (const Part& part : m_parts)
        out += OfficeXmlParagraphs(part.xml, m_format);
    return out;
}

void OfficeDocument::saveCopyAs(const QString& target) const
{
    auto fail = [&](const QString& why) {
        QFile::remove(target);
        RaiseError(kErrWriteFailed, QStringLiteral("The merged copy %1 cannot be written: %2").arg(target, why), kDocumentSource);
    };
    {
        // The inner scope closes this file before the archive library opens it by name.
        QFile out(target);
        if (!ownerfiles::OpenOwnerFile(out, QIODevice::WriteOnly | QIODevice::Truncate))
            fail(out.errorString());
        if (out.write(m_original) != m_original.size() || !out.flush())
            fail(out.errorString());
    }
    // Taken before zip_close, while the path still names the file created above.
    struct stat made {};
    const bool known = ::stat(QFile::encodeName(target).constData(), &made) == 0;
    int errorCode = 0;
    zip_t* archive = zip_open(QFile::encodeName(target).constData(), 0, &errorCode);
    if (!archive)
        fail(QStringLiteral("zip error %1").arg(errorCode));
    std::vector<QByteArray> buffers;  // must outlive zip_close
    buffers.reserve(m_parts.size());
    for (const Part& part : m_parts) {
        if (!part.changed)
            continue;
        const zip_int64_t index = zip_name_locate(archive, part.name.toUtf8().constData(), 0);
        buffers.push_back(part.xml.toUtf8());
        zip_source_t* source = zip_source_buffer(archive, buffers.back().constData(),
                                                 zip_uint64_t(buffers.back().size()), 0);
        if (index < 0 || !source || zip_file_replace(archive, zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8) != 0) {
            // A successful replace hands the source to the archive; otherwise it is still ours to
            // free. The error text is copied out before zip_discard destroys the archive that
            // holds it.
            if (source)
                zip_source_free(source);
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            fail(why);
        }
    }
    // The new archive is written here, which is when the buffers are read. A failed close leaves
    // the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        fail(why);
    }
    // The archive library puts a file of its own making in the copy's place:
    // it gets back the mode and group the copy was given.
    if (known)
        (void)filesteps::GiveModeAndGroup(target, made.st_mode & 0777, made.st_gid);
}
