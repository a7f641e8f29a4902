# Bluetooth LE: the central client, the radio profiles, scanning and the transport.
target_sources(velmora_link PRIVATE
  blecentral.h
  blegauge.cpp blegauge.h
  bleprofile.cpp bleprofile.h
  blescan.cpp blescan.h
  chunkwriter.cpp chunkwriter.h
  hostbletransport.cpp hostbletransport.h
  qtblecentral.cpp qtblecentral.h
)
target_link_libraries(velmora_link PRIVATE Qt6::Bluetooth)
