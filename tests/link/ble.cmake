# Bluetooth LE: gauge names, chunked writes, the transport and scanning, over a scripted central.
target_sources(velmora_linktestsupport PRIVATE support/fakeblecentral.cpp support/fakeblecentral.h)
velmora_add_test(tst_blegauge SOURCES tst_blegauge.cpp LIBS velmora_linktestsupport)
velmora_add_test(tst_chunkwriter SOURCES tst_chunkwriter.cpp LIBS velmora_linktestsupport)
velmora_add_test(tst_hostbletransport SOURCES tst_hostbletransport.cpp LIBS velmora_linktestsupport)
velmora_add_test(tst_blescan SOURCES tst_blescan.cpp LIBS velmora_linktestsupport)
velmora_add_test(tst_qtblecentral SOURCES tst_qtblecentral.cpp LIBS velmora_linktestsupport Qt6::Bluetooth)
