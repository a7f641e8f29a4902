# USB serial link, line framing, gauge recognition and the protocol v1 client.
target_sources(velmora_link PRIVATE
  cliv1client.cpp cliv1client.h
  fwudimage.cpp fwudimage.h
  gaugerecognition.cpp gaugerecognition.h
  hostserialtransport.cpp hostserialtransport.h
  legacyclientadapter.cpp legacyclientadapter.h
  linesplitter.cpp linesplitter.h
  portrecord.cpp portrecord.h
  serialcandidates.cpp serialcandidates.h
  versioncompare.cpp versioncompare.h
)
