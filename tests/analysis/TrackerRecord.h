/*
 * Parses the test tracker's text log back into typed fields, so that tests can compare what the
 * host passed to the plugin with what they expect. Lines are split at spaces and chosen by their
 * first word; other lines are skipped.
 */
#ifndef TRACKERRECORD_H
#define TRACKERRECORD_H

// What the stand-in tracker wrote to its ZT_RECORD file: the initialise call
// and every block it was fed.
#include <QFile>
#include <QStringList>
#include <QVector>

struct TrackerRecord
{
    struct Block
    {
        int sec = 0;
        int nsec = 0;
        QVector<float> values;
    };
    int initCalls = 0;
    int channels = 0;
    int step = 0;
    int block = 0;
    double rate = 0;
    QVector<Block> blocks;

    static TrackerRecord read(const QString &path)
    {
        TrackerRecord record;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened gives an empty record with initCalls at 0.
            return record;
        }
        while (!file.atEnd()) {
            const QStringList words =
                QString::fromLatin1(file.readLine()).split(' ', Qt::SkipEmptyParts);
            if (words.value(0) == "init" && words.size() == 5) {
                // The tracker appends to its file, so runs add up here and the settings kept are
                // those of the last init line.
                ++record.initCalls;
                record.channels = words[1].toInt();
                record.step = words[2].toInt();
                record.block = words[3].toInt();
                record.rate = words[4].toDouble();
            } else if (words.value(0) == "block" && words.size() >= 3) {
                Block block;
                block.sec = words[1].toInt();
                block.nsec = words[2].toInt();
                // Samples start at the fourth word: "block 1 500000000 0.5" gives second 1,
                // 500000000 ns and one value.
                for (int i = 3; i < words.size(); ++i) {
                    block.values.append(words[i].toFloat());
                }
                record.blocks.append(block);
            }
        }
        return record;
    }
};

#endif
