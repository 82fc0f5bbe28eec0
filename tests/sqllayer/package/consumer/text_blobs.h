#pragma once
// Text blobs of a WIN1251 database on connections in every kind of
// character set; reports one line a connection.

namespace consumer {

void TextBlobs();

}  // namespace consumer
