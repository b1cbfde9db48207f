//-----------------------------------------------------------------------------
// Interior instances in tests: a scratch folder holding interiors/<name>.eif
// made by the builder from a description, catalogued by the resource
// manager, with a fresh sim manager and scene graphs of both sides per test.
//-----------------------------------------------------------------------------
#ifndef _TESTS_INSTANCEFIXTURE_H_
#define _TESTS_INSTANCEFIXTURE_H_

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include <sys/stat.h>

#include "interiorFixtures.h"
#include "interiorBuilder.h"
#include "console/console.h"
#include "console/simBase.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorResource.h"
#ifdef _WIN32
#include "platformWin32/platformWin32.h"
#else
#include "platformPOSIX/platformPOSIX.h"
#endif
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"

namespace fixtures
{
/// The README's three rooms in a row: west x 0-4, middle 5-9, east 10-14
/// (y 0-4, z 0-3), doors x 4-5 and 9-10 (y 1-3, z 0-2); zones 1, 2, 3.
inline const char *threeRoomsText()
{
   return "wall 1\n"
          "exterior stone\n"
          "room west    0 0 0    4 4 3   plaster\n"
          "room middle  5 0 0    9 4 3   tile\n"
          "room east   10 0 0   14 4 3   plaster\n"
          "door west middle   4 1 0    5 3 2   wood\n"
          "door middle east   9 1 0   10 3 2   wood\n";
}

/// Collects console lines while it lives.
class ConsoleCapture
{
 public:
   std::vector<std::string> lines;
   ConsoleCapture() { sgCurrent = this; Con::addConsumer(consume); }
   ~ConsoleCapture() { Con::removeConsumer(consume); sgCurrent = nullptr; }

 private:
   static inline ConsoleCapture *sgCurrent = nullptr;
   static void consume(ConsoleLogEntry::Level, const char *line)
   {
      if (sgCurrent)
         sgCurrent->lines.push_back(line);
   }
};

class InstanceTest : public ::testing::Test
{
 protected:
   std::string mOldDir, mDir;

   static void SetUpTestSuite()
   {
      startEngine();
      if (!ResourceManager)
         ResManager::create();
      registerInteriorLoader();
   }

   void SetUp() override
   {
      char cwd[1024];
      ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
      mOldDir = cwd;
      std::string tmpl = std::string(EF_BINARY_DIR) + "/interiortest.XXXXXX";
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back(0);
      ASSERT_NE(mkdtemp(buf.data()), nullptr);
      mDir = buf.data();
      ASSERT_EQ(chdir(mDir.c_str()), 0);
      mkdir("interiors", 0777);
      Sim::startManager();
      winState.currentTime = 0;
      gServerSceneGraph = new SceneGraph(false);
      gClientSceneGraph = new SceneGraph(true);
      gServerSceneRoot = new SceneRoot;
      gClientSceneRoot = new SceneRoot;
      gClientSceneRoot->getNetFlags().set(NetObject::GhostCopy);
      gServerSceneGraph->addObjectToScene(gServerSceneRoot);
      gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   }

   void TearDown() override
   {
      Sim::stopManager();
      delete gServerSceneRoot;
      delete gClientSceneRoot;
      delete gServerSceneGraph;
      delete gClientSceneGraph;
      gServerSceneRoot = gClientSceneRoot = nullptr;
      gServerSceneGraph = gClientSceneGraph = nullptr;
      ResourceManager->purge();
      ResourceManager->setModPaths(".");
      ASSERT_EQ(chdir(mOldDir.c_str()), 0);
      std::string cmd = "rm -rf '" + mDir + "'";
      (void)std::system(cmd.c_str());
   }

   /// Builds a description into interiors/<name>; the catalogue sees it.
   void writeInterior(const std::string &name, const std::string &text)
   {
      interiorbuild::Description desc;
      std::string error;
      ASSERT_TRUE(interiorbuild::parse(text, name, &desc, &error)) << error;
      InteriorResource *res = nullptr;
      ASSERT_TRUE(interiorbuild::build(desc, &res, &error)) << error;
      writeResource(name, *res);
      delete res;
   }

   void writeResource(const std::string &name, const InteriorResource &res)
   {
      Vector<U8> bytes;
      char error[256];
      ASSERT_TRUE(res.write(bytes, error, sizeof(error))) << error;
      FileStream out;
      ASSERT_TRUE(out.open(("interiors/" + name).c_str(), FileStream::Write));
      ASSERT_TRUE(out.write(bytes.size(), bytes.address()));
      out.close();
      ResourceManager->setModPaths(".");
   }

   /// A registered server instance of an interior file (null when it fails),
   /// in the root group so the sim deletes it at the end of the test.
   InteriorInstance *place(const std::string &name, const MatrixF &at = MatrixF())
   {
      InteriorInstance *inst = new InteriorInstance;
      inst->mInteriorFileName = StringTable->insert(name.c_str());
      inst->setTransform(at);
      if (!inst->registerObject())
      {
         delete inst;
         return nullptr;
      }
      Sim::getRootGroup()->addObject(inst);
      return inst;
   }
};
}

#endif
